# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers
# (g++-mingw-w64-x86-64-posix): the posix thread model, so that std::thread
# and std::mutex exist. Programs are linked statically, so that they run
# without the compiler's DLLs beside them; ctest runs them through wine64
# when it is installed (Debian puts its launcher outside PATH).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TELLARO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TELLARO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TELLARO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TELLARO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TELLARO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(TELLARO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TELLARO_WINE64 NAMES wine64)
if(TELLARO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TELLARO_WINE64})
endif()
