# Lays out a program folder at install time (`cmake --install BUILD --prefix
# DIR`): the starter files the program reads (tariffs, settings, a phone
# book), never over files the user already has, and the desktop entry.
#
# Set by the install step before this script runs: TELLARO_DATA_DIR (the
# source's data/ folder), TELLARO_PHONEBOOK_TOOL (the built tool),
# TELLARO_TOOL_EMULATOR (what runs it in a cross build: Wine; empty
# otherwise) and TELLARO_DESKTOP_ENTRY (ON where the desktop reads one).

set(_dir "${CMAKE_INSTALL_PREFIX}")

foreach(_f rates.dat rates2.dat settings.dat)
  if(NOT EXISTS "${_dir}/${_f}")
    file(COPY "${TELLARO_DATA_DIR}/${_f}" DESTINATION "${_dir}")
  endif()
endforeach()

if(NOT EXISTS "${_dir}/VQ.DB" AND NOT EXISTS "${_dir}/VQ.PX")
  message(STATUS "Making a starter phone book in ${_dir}")
  execute_process(COMMAND ${TELLARO_TOOL_EMULATOR} "${TELLARO_PHONEBOOK_TOOL}" create "${_dir}" RESULT_VARIABLE _rc
                  OUTPUT_QUIET)
  if(_rc EQUAL 0)
    execute_process(COMMAND ${TELLARO_TOOL_EMULATOR} "${TELLARO_PHONEBOOK_TOOL}" import "${_dir}"
                            "${TELLARO_DATA_DIR}/starter-phonebook.csv" RESULT_VARIABLE _rc OUTPUT_QUIET)
  endif()
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "The starter phone book could not be made in ${_dir}")
  endif()
  # The tool's empty lock file is no part of the program folder.
  file(REMOVE "${_dir}/VQ.tellaro.lock")
endif()

if(DEFINED TELLARO_DESKTOP_ENTRY AND NOT TELLARO_DESKTOP_ENTRY)
  return()
endif()

# A string value of a desktop entry: a backslash and the control characters
# written as the entry's escapes.
function(_tellaro_desktop_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The program as the first word of an Exec line: as it is when it holds none
# of the characters the entry's rules reserve, else in double quotes with ",
# `, $ and \ escaped; then as a string value, with % doubled.
function(_tellaro_exec_program out path)
  set(_reserved "[ \t\n\"'\\\\><~|&;$*?#()`]")
  if(path MATCHES "${_reserved}")
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(REPLACE "`" "\\`" path "${path}")
    string(REPLACE "$" "\\$" path "${path}")
    set(path "\"${path}\"")
  endif()
  _tellaro_desktop_string(path "${path}")
  string(REPLACE "%" "%%" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# xdg-open outside GNOME, KDE and the other desktops it knows (openbox, i3,
# sway...) splits the Exec line at every blank, quoted or not: a program path
# that needs quoting cannot start there. Such a folder gets a launcher of a
# plain name in the user's data folder, a link to the program, which Exec
# names instead (the program finds its folder through the link).
set(_program "${_dir}/tellaro")
if(_program MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  set(_data_home "$ENV{XDG_DATA_HOME}")
  if(NOT _data_home AND DEFINED ENV{HOME})
    set(_data_home "$ENV{HOME}/.local/share")
  endif()
  string(SHA256 _hash "${_dir}")
  string(SUBSTRING "${_hash}" 0 12 _hash)
  set(_launcher "${_data_home}/tellaro/launchers/tellaro-${_hash}")
  if(_data_home AND NOT _launcher MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    get_filename_component(_launchers "${_launcher}" DIRECTORY)
    file(MAKE_DIRECTORY "${_launchers}")
    file(CREATE_LINK "${_program}" "${_launcher}" SYMBOLIC RESULT _linked)
    if(_linked EQUAL 0)
      message(STATUS "Phone links start Tellaro through ${_launcher}, a link to ${_program}")
      set(_program "${_launcher}")
    endif()
  endif()
  if(NOT _program STREQUAL _launcher)
    message(WARNING "The program's path holds characters a desktop entry must quote, and no launcher could be made "
                    "for it: phone links opened by xdg-open outside GNOME and KDE will not reach Tellaro.")
  endif()
endif()

_tellaro_exec_program(_exec "${_program}")
_tellaro_desktop_string(_path "${_dir}")
_tellaro_desktop_string(_icon "${_dir}/tellaro.svg")
file(WRITE "${_dir}/tellaro.desktop" "[Desktop Entry]
Type=Application
Name=Tellaro
Comment=Telephone dialler with call costs and a call log
Exec=${_exec} %u
Path=${_path}
Icon=${_icon}
Terminal=false
Categories=Office;Telephony;
MimeType=x-scheme-handler/tel;x-scheme-handler/callto;
")
file(CHMOD "${_dir}/tellaro.desktop" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
