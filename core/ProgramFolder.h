#pragma once

#include <string>

namespace tellaro {

// The full path of the folder that holds the running program file, ending
// with the path separator. Every file Tellaro uses is looked up here, whatever
// the working folder is.
std::string ProgramFolder();

} // namespace tellaro
