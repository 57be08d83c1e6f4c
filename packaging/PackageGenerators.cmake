# CPack includes this once for each generator, with CPACK_GENERATOR naming the one running:
# each package's file name and where its tree starts (cmake/Packaging.cmake has the rest).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # The tree below /usr, in a folder of the package's name: it unpacks into any prefix
  # (/usr/local, /opt/..., a folder of one's own), whose bin/ renderer finds lib/vst3/.
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_NORVIK_LINUX_FILE_NAME}")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/")
elseif(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_NORVIK_WINDOWS_FILE_NAME}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_NORVIK_WINDOWS_FILE_NAME}")
endif()
