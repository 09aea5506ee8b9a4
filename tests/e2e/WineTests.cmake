# The Windows build's end-to-end tests: the real programs under Wine on a
# private Xvfb, driven from Linux with xdotool, each in a Wine prefix of its
# own (its COM3, its registry). Each alone: a copy started with a link has
# RunningCopy::HandOverMilliseconds to hand it over, which Wine with every
# other test beside it may miss.
add_test(NAME e2e.wine_call
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/with_xvfb.sh bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_call.sh)
set_tests_properties(e2e.wine_call PROPERTIES
  TIMEOUT 300 LABELS e2e RUN_SERIAL TRUE
  ENVIRONMENT "TELLARO_EXE=$<TARGET_FILE:tellaro>;TELLARO_PHONEBOOK=$<TARGET_FILE:tellaro-phonebook>;TELLARO_WINE=${CMAKE_CROSSCOMPILING_EMULATOR}")

# The setup program as a user runs it: silent install, the files and keys,
# the installed program, `start tel:...`, the uninstaller. The setup is made
# by the package target (test.sh makes it before the tests).
add_test(NAME e2e.wine_setup
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/with_xvfb.sh bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_setup.sh)
set_tests_properties(e2e.wine_setup PROPERTIES
  TIMEOUT 300 LABELS e2e RUN_SERIAL TRUE
  ENVIRONMENT "TELLARO_SETUP=${PROJECT_BINARY_DIR}/packages/Tellaro-${PROJECT_VERSION}-windows-x64.exe;TELLARO_ZIP=${PROJECT_BINARY_DIR}/packages/Tellaro-${PROJECT_VERSION}-windows-x64.zip;TELLARO_WINE=${CMAKE_CROSSCOMPILING_EMULATOR}")
