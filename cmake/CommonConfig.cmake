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
endif()

# Adds a static library made of every .cpp in the calling folder except the
# ones named in EXCLUDE (platform files that build only elsewhere).
function(tellaro_add_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
  endforeach()
  if(NOT _sources)
    # A folder whose code is not written yet still gives a library to link.
    set(_sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_sources} "// no sources yet\n")
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC tellaro_common)
endfunction()
