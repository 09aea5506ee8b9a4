# One INTERFACE target carries the language standard, warnings and sanitizer
# flags for every target of the project.
add_library(tellaro_common INTERFACE)
target_compile_features(tellaro_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(tellaro_common INTERFACE -Wall -Wextra)
if(TELLARO_WERROR)
  target_compile_options(tellaro_common INTERFACE -Werror)
endif()
if(TELLARO_SANITIZE)
  target_compile_options(tellaro_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(tellaro_common INTERFACE -fsanitize=address,undefined)
elseif(TELLARO_TSAN)
  # ThreadSanitizer: every access shared between threads checked, a race
  # reported with both stacks (it cannot be combined with AddressSanitizer).
  target_compile_options(tellaro_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tellaro_common INTERFACE -fsanitize=thread)
elseif(NOT TELLARO_FUZZ)
  # The usual hardening of a program that reads files other programs made:
  # stack canaries, stack-clash probes, checked string and memory calls where
  # the size is known (needs optimisation), format strings checked, and the
  # dynamic relocations made read-only before main (full RELRO).
  set(TELLARO_HARDENED ON)
  target_compile_options(tellaro_common INTERFACE -fstack-protector-strong -Wformat -Wformat-security
                         $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  if(WIN32)
    # mingw-w64 keeps the canary and checked-call helpers in libssp (linked
    # statically, like the rest of the runtime).
    target_link_libraries(tellaro_common INTERFACE ssp)
  else()
    target_compile_options(tellaro_common INTERFACE -fstack-clash-protection)
    target_link_options(tellaro_common INTERFACE -Wl,-z,relro,-z,now)
  endif()
endif()

# libFuzzer builds: every library the fuzz targets link is instrumented for
# coverage and checked by AddressSanitizer and UBSan; a UBSan report stops
# the run like a crash.
if(TELLARO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TELLARO_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  target_compile_options(tellaro_common INTERFACE -fsanitize=fuzzer-no-link -fsanitize=address,undefined
                                                  -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  target_link_options(tellaro_common INTERFACE -fsanitize=address,undefined)
endif()

# Adds the static library of a folder: SOURCES on every platform, and beside
# them the platform's own files, POSIX_SOURCES or WIN32_SOURCES.
function(tellaro_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;POSIX_SOURCES;WIN32_SOURCES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(WIN32)
    target_sources(${name} PRIVATE ${ARG_WIN32_SOURCES})
  else()
    target_sources(${name} PRIVATE ${ARG_POSIX_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC tellaro_common)
endfunction()
