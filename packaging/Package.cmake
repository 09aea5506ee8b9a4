# What a Windows user downloads: `cmake --build build-windows --target package`
# makes, with CPack, a zip of a ready program folder and a setup program
# (NSIS, Debian's nsis: makensis runs on Linux). Both hold what `cmake
# --install` lays out: the program, every command-line tool built, the
# starter phone book, the rates and the settings.
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Tellaro)
set(CPACK_PACKAGE_VENDOR Tellaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Telephone dialler with call costs and a call log")
set(CPACK_PACKAGE_FILE_NAME "Tellaro-${PROJECT_VERSION}-windows-x64")
# The zip unpacks into one folder, "Tellaro".
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# The debugging information stays in the build (the program is 20 MB
# stripped, 70 MB with it).
set(CPACK_STRIP_FILES ON)
# The setup's own script (NSIS.template.in here): a per-user install into
# %LOCALAPPDATA%\Programs\Tellaro, since every file Tellaro writes lives in
# its program folder, which must be the user's to write.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_NSIS_PACKAGE_NAME Tellaro)
set(CPACK_NSIS_DISPLAY_NAME Tellaro)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tellaro)
find_program(TELLARO_MAKENSIS makensis)
if(TELLARO_MAKENSIS)
  set(CPACK_NSIS_EXECUTABLE ${TELLARO_MAKENSIS})
else()
  list(REMOVE_ITEM CPACK_GENERATOR NSIS)
  message(STATUS "makensis not found (Debian: nsis): the package is the zip alone")
endif()
include(CPack)
