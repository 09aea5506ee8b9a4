#pragma once

#include "core/AnsiString.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// Line-oriented 8-bit text files (settings, rates), no translation.
// Reading: a line ends at a carriage return, and one line feed directly after
// it belongs to that line end; a line feed anywhere else is an ordinary
// character; byte 26 (Ctrl-Z) ends the data; lines asked for beyond the end
// read as empty texts.

// Splits file content into its first `count` lines by the rules above.
std::vector<AnsiString> SplitTextLines(std::string_view content, std::size_t count);

// Reads the first `count` lines of a file. A file that cannot be opened or
// read throws FileError with the system's message.
std::vector<AnsiString> ReadTextLines(const std::string& path, std::size_t count);

// Writing: each line followed by carriage return and line feed.
std::string JoinTextLines(const std::vector<AnsiString>& lines);

} // namespace tellaro
