#pragma once

#include <string>

namespace tellaro {

// The full path of the folder that holds the running program file, ending
// with the path separator. Every file Tellaro uses is looked up here, whatever
// the working folder is.
std::string ProgramFolder();

// True when the name is an existing file; a folder of that name does not count.
bool FileExists(const std::string& path);

} // namespace tellaro
