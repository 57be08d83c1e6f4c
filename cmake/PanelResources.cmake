# The six panel images in resource/, under the names the artwork loaders read. A tree
# without them still builds; its editor then draws the procedural panel.
#   norvik_panel_images(var)   sets var to the six paths, or to nothing unless all exist
function(norvik_panel_images var)
  set(folder ${PROJECT_SOURCE_DIR}/resource)
  set(paths)
  foreach(image panel-background.png knob.png threshold-fader-cap.png release-fader-cap.png
      display-plate.png power-button.png)
    if(NOT EXISTS ${folder}/${image})
      set(${var} "" PARENT_SCOPE)
      return()
    endif()
    list(APPEND paths ${folder}/${image})
  endforeach()
  set(${var} ${paths} PARENT_SCOPE)
endfunction()

# The module's resource script (resource/norvik_quenmar.rc): version information and,
# when all six panel images are present, the images as RCDATA 500 to 505.
#   norvik_panel_resources(target)   adds the compiled resources to a Windows module
function(norvik_panel_resources target)
  if(NOT WIN32)
    return()
  endif()
  enable_language(RC)
  set(folder ${PROJECT_SOURCE_DIR}/resource)
  norvik_panel_images(paths)
  if(paths)
    set(found ON)
  else()
    set(found OFF)
  endif()
  # An object library of its own: the warning flags of our C++ targets mean nothing to
  # windres.
  add_library(${target}_resources OBJECT ${folder}/norvik_quenmar.rc)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources_generated)
  file(CONFIGURE OUTPUT ${generated}/norvik_version.h CONTENT
    "#define NORVIK_VERSION_NUMBERS ${NORVIK_VERSION_MAJOR}, ${NORVIK_VERSION_MINOR}, ${NORVIK_VERSION_PATCH}, 0\n#define NORVIK_VERSION_TEXT \"${NORVIK_VERSION}\"\n")
  target_include_directories(${target}_resources PRIVATE ${folder} ${generated})
  if(found)
    target_compile_definitions(${target}_resources PRIVATE NORVIK_PANEL_ARTWORK)
    set_source_files_properties(${folder}/norvik_quenmar.rc TARGET_DIRECTORY ${target}_resources
      PROPERTIES OBJECT_DEPENDS "${paths}")
  else()
    message(STATUS "Panel artwork missing in ${folder}: ${target} carries no images")
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_resources>)
endfunction()
