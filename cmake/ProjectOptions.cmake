# Compiler settings shared by every target of our own.

# Our code builds with warnings as errors; third-party sources never get these flags.
function(norvik_strict target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# A static library made of every .cpp file in the calling folder.
function(norvik_layer_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  norvik_strict(${name})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

if(WIN32)
  # Windows binaries carry their own C++ runtime so that they need only system DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
