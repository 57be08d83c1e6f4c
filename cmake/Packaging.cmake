# The packages `cmake --build <build> --target package` makes with CPack, each from the
# installation `cmake --install` makes (cmake/InstallLayout.cmake) in the system layout,
# stripped, into the build folder:
#   Linux    norvik-quenmar-mastering-limiter_<version>_amd64.deb           (the tree below /usr)
#            NorvikQuenmarMasteringLimiter-<version>-linux-x86_64.tar.gz    (the same tree in a
#                                                                             folder of that name)
#   Windows  NorvikQuenmarMasteringLimiter-<version>-win64-setup.exe        (NSIS installer)
#            NorvikQuenmarMasteringLimiter-<version>-win64.zip              (the install folder)
# The per-generator settings are in packaging/PackageGenerators.cmake, the installer's
# script in packaging/NSIS.template.in.

set(CPACK_PACKAGE_NAME "NorvikQuenmarMasteringLimiter")
set(CPACK_PACKAGE_VENDOR "Brasquel")
set(CPACK_PACKAGE_VERSION "${NORVIK_VERSION}")
set(CPACK_PACKAGE_VERSION_MAJOR "${NORVIK_VERSION_MAJOR}")
set(CPACK_PACKAGE_VERSION_MINOR "${NORVIK_VERSION_MINOR}")
set(CPACK_PACKAGE_VERSION_PATCH "${NORVIK_VERSION_PATCH}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo mastering limiter (VST 3 plug-in) with an offline renderer")
set(CPACK_PACKAGE_DESCRIPTION
"A stereo mastering limiter delivered as a VST 3 plug-in: a four-band
mastering EQ (stereo and mid/side), a limiter that reproduces a legacy
transfer law at 1x, 2x or 4x oversampling, legacy filtered and TPDF dither,
metering, A/B snapshots and a resizable editor window, with its factory
presets. The offline renderer quenmar-render runs the plug-in over WAV, AIFF
and FLAC files, alone or in batches, to a loudness target if asked.")
set(CPACK_PACKAGE_CONTACT "Brasquel")
set(CPACK_STRIP_FILES ON)
# Tells cmake/InstallProducts.cmake that a package is being staged.
set(CPACK_CUSTOM_INSTALL_VARIABLES "NORVIK_PACKAGING=ON")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/packaging")
set(CPACK_NORVIK_PRODUCT_TITLE "${NORVIK_PRODUCT_TITLE}")
set(CPACK_NORVIK_LINUX_FILE_NAME "${CPACK_PACKAGE_NAME}-${NORVIK_VERSION}-linux-x86_64")
set(CPACK_NORVIK_WINDOWS_FILE_NAME "${CPACK_PACKAGE_NAME}-${NORVIK_VERSION}-win64")

if(WIN32)
  find_program(NORVIK_MAKENSIS makensis)
  if(NORVIK_MAKENSIS)
    set(CPACK_GENERATOR NSIS ZIP)
  else()
    message(STATUS "makensis not found (Debian's nsis): the package target makes the zip only")
    set(CPACK_GENERATOR ZIP)
  endif()
  # The installer (packaging/NSIS.template.in): the renderer's folder below Program Files and
  # the entry in Add/Remove Programs.
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "${NORVIK_PRODUCT_TITLE}")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${CPACK_PACKAGE_NAME}")
  set(CPACK_NSIS_PACKAGE_NAME "${NORVIK_PRODUCT_TITLE}")
  # The installer's file lists come from the staged files (packaging/NsisFileLists.cmake).
  set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/NsisFileLists.cmake")
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_PACKAGE_NAME "${NORVIK_PACKAGE_NAME}")
  set(CPACK_DEBIAN_FILE_NAME "${NORVIK_PACKAGE_NAME}_${NORVIK_VERSION}_amd64.deb")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NORVIK_PACKAGE_MAINTAINER}")
  # Depends: what the binaries really link, as dpkg-shlibdeps finds it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/PackageGenerators.cmake")
include(CPack)
