# What `cmake --install` installs (the plug-in bundle, its factory presets, the renderer and,
# on Linux, the renderer's man page and the package's documents) and where: in the folders
# hosts scan, as README.md ("Installing") describes. Every package (cmake/Packaging.cmake)
# is made of the same installation.
#
# Linux has two layouts below the install prefix:
#   per-user                                   system
#   <prefix>/.vst3/<bundle>                    <prefix>/lib/vst3/<bundle>
#   <prefix>/.vst3/presets/<vendor>/<plug-in>  <prefix>/share/vst3/presets/<vendor>/<plug-in>
#   <prefix>/.local/bin/quenmar-render         <prefix>/bin/quenmar-render
#   <prefix>/.local/share/man/man1/...         <prefix>/share/man/man1/quenmar-render.1.gz
#   <prefix>/.local/share/doc/<package>/       <prefix>/share/doc/<package>/ (copyright, changelog)
# With NORVIK_INSTALL_LAYOUT at "auto" the layout follows the prefix when installing:
# per-user when the prefix is a home folder ($HOME at install time, or the home folder the
# build was configured in), system for any other prefix (/usr/local, /usr, a DESTDIR
# staging prefix, ...). The prefix defaults to the home folder, so a plain
# `cmake --install build/linux` installs for the current user. Packages always take the
# system layout.
#
# Windows (the cross build) installs into a folder to copy from, named after the folders
# it goes to: <prefix>/VST3/<bundle folder> (for Common Files\VST3 or
# %LOCALAPPDATA%\Programs\Common\VST3), <prefix>/VST3 Presets/<vendor>/<plug-in> (for
# %PROGRAMDATA%\VST3 Presets or Documents\VST3 Presets) and <prefix>/bin/quenmar-render.exe
# with the licences of what it and the module are built from in <prefix>/bin/licenses/. Only
# the bundle folder is installed, not the single DLL as well: a host would list the plug-in
# twice. The prefix defaults to <build>/package.
#
# `cmake --install --strip` (and every package) strips the renderer and the module binary.
# The installation ends with a summary of where the three products went and, when the
# renderer's folder is not on PATH, how to call it.

# The product as installers and package managers show it, and the Debian package's name,
# which also names the documents' folder.
set(NORVIK_PRODUCT_TITLE "Norvik Quenmar Mastering Limiter")
set(NORVIK_PACKAGE_NAME norvik-quenmar-mastering-limiter)

set(NORVIK_INSTALL_LAYOUT auto CACHE STRING "Linux install layout: auto, user or system")
set_property(CACHE NORVIK_INSTALL_LAYOUT PROPERTY STRINGS auto user system)
if(NOT NORVIK_INSTALL_LAYOUT MATCHES "^(auto|user|system)$")
  message(FATAL_ERROR "NORVIK_INSTALL_LAYOUT is auto, user or system, not \"${NORVIK_INSTALL_LAYOUT}\"")
endif()

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  if(WIN32)
    set(CMAKE_INSTALL_PREFIX "${PROJECT_BINARY_DIR}/package" CACHE PATH "Install prefix" FORCE)
  elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}" CACHE PATH "Install prefix" FORCE)
  endif()
endif()

# Adds the install rules. The destinations are chosen when installing
# (cmake/InstallProducts.cmake), which is when the prefix is known.
function(norvik_install_products)
  get_target_property(bundle ambvst_module NORVIK_VST3_BUNDLE_FOLDER)
  include(FactoryPresets)
  norvik_read_preset_table(preset)
  norvik_presets_dir(presets_dir)
  set(preset_files)
  math(EXPR last "${preset_COUNT} - 1")
  foreach(i RANGE ${last})
    list(APPEND preset_files "${presets_dir}/${preset_${i}_NAME}.vstpreset")
  endforeach()
  norvik_preset_folder(preset_folder)
  if(WIN32)
    set(system windows)
  else()
    set(system linux)
  endif()
  # Made by packaging/CMakeLists.txt (Linux only).
  get_property(manual GLOBAL PROPERTY NORVIK_RENDER_MANUAL)
  get_property(documents GLOBAL PROPERTY NORVIK_PACKAGE_DOCUMENTS)
  install(CODE "
    set(norvik_system \"${system}\")
    set(norvik_layout_setting \"${NORVIK_INSTALL_LAYOUT}\")
    set(norvik_configured_home \"$ENV{HOME}\")
    set(norvik_bundle \"${bundle}\")
    set(norvik_render \"$<TARGET_FILE:render>\")
    set(norvik_preset_folder \"${preset_folder}\")
    set(norvik_preset_files \"${preset_files}\")
    set(norvik_licenses \"${PROJECT_BINARY_DIR}/licenses\")
    set(norvik_manual \"${manual}\")
    set(norvik_documents \"${documents}\")
    set(norvik_package_name \"${NORVIK_PACKAGE_NAME}\")
    set(norvik_strip \"${CMAKE_STRIP}\")
    set(norvik_product_title \"${NORVIK_PRODUCT_TITLE}\")
    set(norvik_version \"${NORVIK_VERSION}\")")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallProducts.cmake)
endfunction()
