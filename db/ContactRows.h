#pragma once

#include <string>
#include <vector>

namespace tellaro::db {

// Rows of texts (UTF-8) read from or written to a contacts file, with the
// column names and, for each row read, the line it starts on.
struct ContactRows
{
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines; // 1-based line each row starts on (rows read from a file)
};

} // namespace tellaro::db
