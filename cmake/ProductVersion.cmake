# The product's one version number: the version the module's classes report
# (pluginVersion in source/ambvst/factory_info.h). Everything else takes it from here: the
# project's VERSION, the Windows version resource, the renderer's --version, the man page
# and every package's file name and fields. Included before project().
#   NORVIK_VERSION             "1.2.0"
#   NORVIK_VERSION_MAJOR/MINOR/PATCH

set(_norvik_factory_info "${CMAKE_CURRENT_LIST_DIR}/../source/ambvst/factory_info.h")
get_filename_component(_norvik_factory_info "${_norvik_factory_info}" ABSOLUTE)
file(READ "${_norvik_factory_info}" _norvik_info)
if(NOT _norvik_info MATCHES "pluginVersion = \"(([0-9]+)\\.([0-9]+)\\.([0-9]+))\"")
  message(FATAL_ERROR "${_norvik_factory_info}: pluginVersion is not a version MAJOR.MINOR.PATCH")
endif()
set(NORVIK_VERSION "${CMAKE_MATCH_1}")
set(NORVIK_VERSION_MAJOR "${CMAKE_MATCH_2}")
set(NORVIK_VERSION_MINOR "${CMAKE_MATCH_3}")
set(NORVIK_VERSION_PATCH "${CMAKE_MATCH_4}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_norvik_factory_info}")
unset(_norvik_info)
unset(_norvik_factory_info)
