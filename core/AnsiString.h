#pragma once

#include <string>

namespace tellaro {

// 8-bit text in the Windows-1252 code page, as it is stored in Tellaro's files.
using AnsiString = std::string;

} // namespace tellaro
