# Compiler settings shared by every target of our own.

# Our code builds with warnings as errors; third-party sources never get these flags.
# Floating-point expressions are evaluated as written: a*b+c is never contracted into a
# fused multiply-add (whatever -march a build adds), because results must be bit-identical
# at every SIMD level and on every CPU. Vector kernels for AVX2 (simd/dispatch.h) spill
# 32-byte registers; GCC for mingw-w64 aligns such spills to 32 bytes on a stack that
# Windows aligns to 16 only, so there the assembler writes every aligned vector move as an
# unaligned one (same speed on AVX2 hardware).
function(norvik_strict target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -ffp-contract=off)
  if(WIN32)
    target_compile_options(${target} PRIVATE -Wa,-muse-unaligned-vector-move)
  endif()
endfunction()

# A static library made of every .cpp file in the calling folder. Files named *_avx2.cpp
# hold vector kernels and are compiled for AVX2 (no FMA); files named *_fma.cpp for AVX2
# with FMA, which they use only through explicit intrinsics (-ffp-contract=off still
# forbids the compiler to fuse anything); files named *_avx512.cpp for AVX-512F (with AVX2
# and FMA), on the same terms. Only code that has asked simd::activeLevel() may
# call into them, and everything they define besides the entry points the dispatcher calls
# must have internal linkage (an anonymous namespace), so that the linker can never pick
# their AVX2 copy of an inline function for other code.
function(norvik_layer_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB avx2_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_avx2.cpp)
  file(GLOB fma_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fma.cpp)
  file(GLOB avx512_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_avx512.cpp)
  set_source_files_properties(${avx2_sources} PROPERTIES COMPILE_OPTIONS -mavx2)
  set_source_files_properties(${fma_sources} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
  set_source_files_properties(${avx512_sources} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma;-mavx512f")
  add_library(${name} STATIC ${sources})
  norvik_strict(${name})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# g++ calls the sized forms of operator delete from C++14 on, clang 14 only when asked: asked,
# so that every compiler calls (and the module replaces) the same forms.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsized-deallocation)
endif()

if(WIN32)
  # Windows binaries carry their own C++ runtime so that they need only system DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# Sanitizer builds of the native tests, each in a build folder of its own (see
# scripts/test.sh): NORVIK_SANITIZE=address instruments every target with AddressSanitizer
# and UndefinedBehaviorSanitizer, NORVIK_SANITIZE=thread with ThreadSanitizer. Every
# finding stops the program with a report: undefined behaviour is not recovered from.
set(NORVIK_SANITIZE "" CACHE STRING "Sanitizer build: address (with undefined behaviour), thread, or empty")
# NORVIK_SANITIZER_ENVIRONMENT holds the run-time options the test programs run with.
set(NORVIK_SANITIZER_ENVIRONMENT "")
if(NORVIK_SANITIZE STREQUAL "address")
  set(_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
  set(NORVIK_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1")
elseif(NORVIK_SANITIZE STREQUAL "thread")
  set(_sanitizers -fsanitize=thread)
  set(NORVIK_SANITIZER_ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
elseif(NOT NORVIK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "NORVIK_SANITIZE must be address, thread or empty, not ${NORVIK_SANITIZE}")
endif()
if(_sanitizers)
  if(WIN32)
    message(FATAL_ERROR "sanitizer builds are native only")
  endif()
  # -O1 keeps the instrumented tests fast enough; line tables (-g1, much quicker to build
  # than full debug information) put files and lines into the reports, and frame pointers
  # give whole stack traces.
  add_compile_options(${_sanitizers} -O1 -g1 -fno-omit-frame-pointer)
  add_link_options(${_sanitizers})
endif()
unset(_sanitizers)
