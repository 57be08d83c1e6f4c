# Installs the products; cmake_install.cmake runs this after the variables that
# norvik_install_products() (cmake/InstallLayout.cmake) sets. The layouts are described there.
# NORVIK_PACKAGING is set when CPack stages a package (cmake/Packaging.cmake): a package
# always takes the system layout, and its staging needs no summary.

# A path without trailing separators, for comparing folders.
function(norvik_plain_path var path)
  get_filename_component(path "${path}" ABSOLUTE)
  string(REGEX REPLACE "(.)/+$" "\\1" path "${path}")
  set(${var} "${path}" PARENT_SCOPE)
endfunction()

if(norvik_system STREQUAL "windows")
  set(layout windows)
  set(bundle_folder "VST3")
  set(preset_root "VST3 Presets")
  set(program_folder "bin")
else()
  set(layout "${norvik_layout_setting}")
  if(NORVIK_PACKAGING)
    set(layout system)
  elseif(layout STREQUAL "auto")
    set(layout system)
    norvik_plain_path(prefix "${CMAKE_INSTALL_PREFIX}")
    foreach(home "$ENV{HOME}" "${norvik_configured_home}")
      if(NOT home STREQUAL "")
        norvik_plain_path(home "${home}")
        if(prefix STREQUAL home)
          set(layout user)
        endif()
      endif()
    endforeach()
  endif()
  if(layout STREQUAL "user")
    set(bundle_folder ".vst3")
    set(preset_root ".vst3/presets")
    set(program_folder ".local/bin")
    set(share_folder ".local/share")
  else()
    set(bundle_folder "lib/vst3")
    set(preset_root "share/vst3/presets")
    set(program_folder "bin")
    set(share_folder "share")
  endif()
endif()
message(STATUS "Installing the ${layout} layout into ${CMAKE_INSTALL_PREFIX}")

get_filename_component(bundle_name "${norvik_bundle}" NAME)
get_filename_component(program_name "${norvik_render}" NAME)
set(bundle_path "${CMAKE_INSTALL_PREFIX}/${bundle_folder}/${bundle_name}")
set(preset_path "${CMAKE_INSTALL_PREFIX}/${preset_root}/${norvik_preset_folder}")
set(program_path "${CMAKE_INSTALL_PREFIX}/${program_folder}/${program_name}")

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${bundle_folder}" TYPE DIRECTORY
     FILES "${norvik_bundle}" USE_SOURCE_PERMISSIONS)
file(INSTALL DESTINATION "${preset_path}" TYPE FILE FILES ${norvik_preset_files})
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${program_folder}" TYPE EXECUTABLE
     FILES "${norvik_render}")
if(layout STREQUAL "windows")
  # The licences of what the renderer and the module are built from, next to the renderer.
  file(GLOB licenses "${norvik_licenses}/*")
  if(licenses)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${program_folder}/licenses" TYPE FILE FILES ${licenses})
  endif()
else()
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${share_folder}/man/man1" TYPE FILE FILES "${norvik_manual}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${share_folder}/doc/${norvik_package_name}" TYPE FILE
       FILES ${norvik_documents})
endif()

# `cmake --install --strip` and packages: the symbol tables go, the exported entry points stay.
if(CMAKE_INSTALL_DO_STRIP AND norvik_strip)
  file(GLOB binaries "$ENV{DESTDIR}${bundle_path}/Contents/*/*")
  foreach(binary IN LISTS binaries ITEMS "$ENV{DESTDIR}${program_path}")
    if(NOT IS_DIRECTORY "${binary}" AND NOT binary MATCHES "/Contents/Resources/")
      execute_process(COMMAND "${norvik_strip}" --strip-unneeded --remove-section=.comment "${binary}"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR "cannot strip ${binary}")
      endif()
    endif()
  endforeach()
endif()

if(NORVIK_PACKAGING)
  return()
endif()

# Where everything went, as the user will find it (a staged installation names the folder
# it was staged into).
set(where "$ENV{DESTDIR}")
if(layout STREQUAL "windows")
  message(STATUS "Installed ${norvik_product_title} ${norvik_version} into ${CMAKE_INSTALL_PREFIX}, to copy onto the Windows machine:\n"
    "   the plug-in bundle:  ${where}${bundle_path}\n"
    "                        (into C:\\Program Files\\Common Files\\VST3\\)\n"
    "   the factory presets: ${where}${preset_path}\n"
    "                        (into C:\\ProgramData\\VST3 Presets\\${norvik_preset_folder}\\)\n"
    "   the renderer:        ${where}${program_path}\n"
    "                        (with its licences into a folder of its own, such as\n"
    "                        C:\\Program Files\\${norvik_product_title}\\)")
  return()
endif()
message(STATUS "Installed ${norvik_product_title} ${norvik_version} (the ${layout} layout):\n"
  "   the plug-in bundle:  ${where}${bundle_path}\n"
  "   the factory presets: ${where}${preset_path}\n"
  "   the renderer:        ${where}${program_path}")

# A hint when the renderer cannot be called by its name. Not for a staged installation: its
# files do not run where they were staged.
if("$ENV{DESTDIR}" STREQUAL "")
  get_filename_component(program_dir "${program_path}" DIRECTORY)
  norvik_plain_path(program_dir "${program_dir}")
  file(REAL_PATH "${program_dir}" program_dir_real)
  set(on_path OFF)
  string(REPLACE ":" ";" path_entries "$ENV{PATH}")
  foreach(entry IN LISTS path_entries)
    if(NOT entry STREQUAL "")
      norvik_plain_path(entry "${entry}")
      file(REAL_PATH "${entry}" entry_real)
      if(entry STREQUAL program_dir OR entry_real STREQUAL program_dir_real)
        set(on_path ON)
      endif()
    endif()
  endforeach()
  if(NOT on_path)
    message(STATUS "${program_dir} is not on PATH: call the renderer as ${program_path},\n"
      "   or add the folder to PATH (for example in ~/.profile: PATH=\"${program_dir}:$PATH\")")
  endif()
endif()
