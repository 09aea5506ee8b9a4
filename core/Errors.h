#pragma once

// The errors Tellaro raises, each in its own header, and the texts of the
// file errors.
#include "core/ConvertError.h"
#include "core/Error.h"
#include "core/FileError.h"
#include "core/OverflowError.h"

#include <string>

namespace tellaro {

// The message for a Windows-style system error code: 2 "File not found",
// 3 "Invalid filename", 4 "Too many open files", 5 "File access denied",
// any other code "I/O error %d".
std::string FileErrorMessage(int code);

// Maps a POSIX errno value to the Windows-style code the messages are keyed by.
int SystemCodeFromErrno(int err);

// A FileError for a system code, with the message FileErrorMessage gives.
FileError FileErrorFromCode(int code);

// A FileError for errno, with the message FileErrorMessage gives.
FileError FileErrorFromErrno(int err);

// "Cannot open file %s" / "Cannot create file %s" with a system code, path
// shown as given (UTF-8).
FileError CannotOpenFile(const std::string& path, int code);
FileError CannotCreateFile(const std::string& path, int code);
// "Cannot create file %s: it is a link to %s, which does not exist".
FileError DanglingLinkError(const std::string& link, const std::string& target);

// The text shown for an error: a full stop is added when the message is not
// empty and its last character's code is above that of the full stop.
std::string WithFullStop(const std::string& message);

} // namespace tellaro
