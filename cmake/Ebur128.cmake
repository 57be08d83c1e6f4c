# libebur128, the loudness measurement (EBU R128 / ITU-R BS.1770) behind the renderer's
# loudness figures, as the target norvik_ebur128.
#
# Native: Debian's libebur128-dev through pkg-config.
# Windows: Debian ships no mingw-w64 build, so the library's own C sources are compiled
# into the renderer from Debian's source package: the upstream tarball of the version the
# native build uses (Debian adds no patches to it), fetched from the Debian archive apt uses
# at configure time and checked against its SHA-256 sum from the package's .dsc (see
# DebianSource.cmake). Nothing of it is committed. -DNORVIK_EBUR128_TARBALL=/path/to/
# libebur128_1.2.6.orig.tar.gz, or the file in -DNORVIK_DEBIAN_SOURCES, uses a copy at hand
# instead (for machines without the archive). The library's licence (MIT) is laid next to
# render.exe as licenses/libebur128.txt.

set(norvik_ebur128_version 1.2.6)
set(norvik_ebur128_sha256 baa7fc293a3d4651e244d8022ad03ab797ca3c2ad8442c43199afe8059faa613)

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
  add_library(norvik_ebur128 INTERFACE)
  target_link_libraries(norvik_ebur128 INTERFACE PkgConfig::EBUR128)
  return()
endif()

set(NORVIK_EBUR128_TARBALL "" CACHE FILEPATH "libebur128 ${norvik_ebur128_version} source tarball (fetched from Debian when empty)")
if(NORVIK_EBUR128_TARBALL)
  set(tarball "${NORVIK_EBUR128_TARBALL}")
  file(SHA256 ${tarball} have)
  if(NOT have STREQUAL norvik_ebur128_sha256)
    message(FATAL_ERROR "${tarball} is not libebur128_${norvik_ebur128_version}.orig.tar.gz "
                        "(SHA-256 ${have}, expected ${norvik_ebur128_sha256})")
  endif()
else()
  include(DebianSource)
  norvik_debian_file(tarball main/libe/libebur128 libebur128_${norvik_ebur128_version}.orig.tar.gz
                     ${norvik_ebur128_sha256})
endif()

set(source_root ${CMAKE_BINARY_DIR}/_deps/libebur128-${norvik_ebur128_version})
if(NOT EXISTS ${source_root}/ebur128/ebur128.c)
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${CMAKE_BINARY_DIR}/_deps)
endif()

# Third-party sources: built as they are, without our warning flags. mingw-w64 lacks
# <sys/queue.h>; the library carries its own.
add_library(norvik_ebur128 STATIC ${source_root}/ebur128/ebur128.c)
target_include_directories(norvik_ebur128 SYSTEM PUBLIC ${source_root}/ebur128)
target_include_directories(norvik_ebur128 SYSTEM PRIVATE ${source_root}/ebur128/queue)
target_compile_definitions(norvik_ebur128 PRIVATE _USE_MATH_DEFINES)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/licenses)
file(COPY_FILE ${source_root}/COPYING ${CMAKE_BINARY_DIR}/licenses/libebur128.txt ONLY_IF_DIFFERENT)
