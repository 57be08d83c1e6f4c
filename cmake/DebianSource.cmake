# Files of Debian source packages, for the libraries that Debian ships no mingw-w64 build
# of: the Windows build compiles them from the same source (and the same Debian patches) as
# the native packages it links on Linux.
#
# Every file is pinned by its SHA-256 sum. It is taken, in this order, from
# - the build folder's own store (_deps/debian/), where an earlier configure left it;
# - the folder NORVIK_DEBIAN_SOURCES, for machines without the archive: the files as
#   `apt-get source --download-only PACKAGE=VERSION` or a copy of the pool leaves them;
# - the Debian archive this machine's apt already uses: every site that
#   `apt-get indextargets` names is tried in turn, Debian's own first, through apt's own
#   downloader, which checks the sum. No archive address is written here.

set(NORVIK_DEBIAN_SOURCES "" CACHE PATH
    "folder holding Debian source package files (.dsc, .orig.tar.*, .debian.tar.*), used before the Debian archive")

# The sites apt knows (each the address of an archive's root, the folder that holds pool/):
# those labelled Debian (the main archive and its updates), then the rest of Debian's
# (security), then every other one, for mirrors whose Release files name another origin;
# the pinned sums decide what is taken from any of them.
function(_norvik_debian_sites out)
  set(sites "")
  foreach(filter "Label: Debian" "Origin: Debian" "")
    set(arguments indextargets --format "$(SITE)")
    if(filter)
      list(APPEND arguments "${filter}")
    endif()
    execute_process(COMMAND apt-get ${arguments} OUTPUT_VARIABLE listed ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed)
      string(REGEX REPLACE "[\r\n]+" ";" listed "${listed}")
      list(APPEND sites ${listed})
    endif()
  endforeach()
  list(FILTER sites INCLUDE REGEX ".")
  list(REMOVE_DUPLICATES sites)
  set(${out} "${sites}" PARENT_SCOPE)
endfunction()

# norvik_debian_file(<out-var> <pool-folder> <file-name> <sha256>): the path of a verified
# copy of pool/<pool-folder>/<file-name> in the build folder's store.
function(norvik_debian_file out pool name sha256)
  set(store ${CMAKE_BINARY_DIR}/_deps/debian)
  set(file ${store}/${name})
  file(MAKE_DIRECTORY ${store})
  if(EXISTS ${file})
    file(SHA256 ${file} have)
    if(NOT have STREQUAL sha256)
      file(REMOVE ${file})
    endif()
  endif()
  if(NOT EXISTS ${file} AND NORVIK_DEBIAN_SOURCES AND EXISTS ${NORVIK_DEBIAN_SOURCES}/${name})
    file(SHA256 ${NORVIK_DEBIAN_SOURCES}/${name} have)
    if(NOT have STREQUAL sha256)
      message(FATAL_ERROR "${NORVIK_DEBIAN_SOURCES}/${name} is not the file this build pins "
                          "(SHA-256 ${have}, expected ${sha256})")
    endif()
    file(COPY_FILE ${NORVIK_DEBIAN_SOURCES}/${name} ${file})
  endif()
  if(NOT EXISTS ${file})
    _norvik_debian_sites(sites)
    set(tried "")
    foreach(site IN LISTS sites)
      string(REGEX REPLACE "/+$" "" site "${site}")
      set(part ${file}.part)
      file(REMOVE ${part})
      execute_process(
        COMMAND /usr/lib/apt/apt-helper download-file ${site}/pool/${pool}/${name} ${part} SHA256:${sha256}
        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE fetch_error)
      if(NOT failed AND EXISTS ${part})
        file(RENAME ${part} ${file})
        break()
      endif()
      file(REMOVE ${part})
      string(REGEX REPLACE "\n+$" "" fetch_error "${fetch_error}")
      string(REGEX REPLACE "\n" " " fetch_error "${fetch_error}")
      list(APPEND tried "${site}: ${fetch_error}")
    endforeach()
    if(NOT EXISTS ${file})
      if(NOT sites)
        set(tried "apt names no Debian archive (apt-get indextargets)")
      endif()
      string(REPLACE ";" "\n  " tried "${tried}")
      message(FATAL_ERROR "cannot fetch ${name} (Debian pool ${pool}):\n  ${tried}\n"
                          "Put the file into a folder and configure with -DNORVIK_DEBIAN_SOURCES=<folder>.")
    endif()
  endif()
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# norvik_debian_source_package(<out-var> NAME <source> VERSION <version> POOL <pool-folder>
#   DSC <sha256> FILES <file-name> <sha256> ...): the source tree of the package, unpacked
# by dpkg-source from its .dsc with Debian's patches applied, in _deps/<source>-<version>.
function(norvik_debian_source_package out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;VERSION;POOL;DSC" "FILES")
  set(tree ${CMAKE_BINARY_DIR}/_deps/${arg_NAME}-${arg_VERSION})
  set(stamp ${tree}/.norvik-unpacked)
  if(EXISTS ${stamp})
    file(READ ${stamp} unpacked)
    if(unpacked STREQUAL arg_DSC)
      set(${out} ${tree} PARENT_SCOPE)
      return()
    endif()
  endif()
  norvik_debian_file(dsc ${arg_POOL} ${arg_NAME}_${arg_VERSION}.dsc ${arg_DSC})
  set(files ${arg_FILES})
  while(files)
    list(POP_FRONT files name sha256)
    norvik_debian_file(ignored ${arg_POOL} ${name} ${sha256})
  endwhile()
  find_program(NORVIK_DPKG_SOURCE dpkg-source REQUIRED)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${NORVIK_DPKG_SOURCE} --no-copy -x ${dsc} ${tree}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE unpack_output ERROR_VARIABLE unpack_output)
  if(failed)
    file(REMOVE_RECURSE ${tree})
    message(FATAL_ERROR "dpkg-source cannot unpack ${dsc}:\n${unpack_output}")
  endif()
  file(WRITE ${stamp} "${arg_DSC}")
  set(${out} ${tree} PARENT_SCOPE)
endfunction()
