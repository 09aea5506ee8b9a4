#pragma once

#include <string>

namespace tellaro {

// The full path of the running program file (UTF-8), or an empty text when
// the system does not tell it. One per platform: PosixProgramFile.cpp,
// Win32ProgramFile.cpp.
std::string ProgramFile();

// The process's working folder (UTF-8), or an empty text when the system
// does not tell it.
std::string ProcessWorkingFolder();

// The separator of the folders in a path the system gives.
#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

} // namespace tellaro
