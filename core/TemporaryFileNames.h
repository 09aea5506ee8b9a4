#pragma once

#include <string>

namespace tellaro {

// The names of TemporaryFile's files, the same on every platform: the
// target's name followed by ".tmp-" and six letters or digits.

// A new random name of that form for target (a path: the name is beside it).
std::string TemporaryNameFor(const std::string& target);

// True when name (a bare file name) is of that form for targetName.
bool IsTemporaryNameOf(const std::string& name, const std::string& targetName);

} // namespace tellaro
