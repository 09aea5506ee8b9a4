#pragma once

#include <stdexcept>
#include <string>

namespace tellaro {

// Base of every error Tellaro raises for an expected condition. The message
// (UTF-8) is what the user sees; the general error handling shows it.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a decimal number: "'%s' is not a valid floating point value".
class ConvertError : public Error
{
public:
    using Error::Error;
};

// A number read from text that is too large for the 64-bit value it is
// stored in: "Floating point overflow".
class OverflowError : public ConvertError
{
public:
    OverflowError()
        : ConvertError("Floating point overflow")
    { }
};

// A file or device operation failed. Code is the Windows-style system error
// code the message was chosen by (2 not found, 5 access denied, 112 disk full...).
class FileError : public Error
{
public:
    FileError(int code, const std::string& message)
        : Error(message)
        , m_code(code)
    { }
    int Code() const { return m_code; }

private:
    int m_code;
};

// The Windows-style system codes a FileError carries for the conditions
// Tellaro names itself.
namespace SystemCodes {
inline constexpr int FileNotFound = 2;
inline constexpr int InvalidName = 3; // a folder where a file is wanted, a loop of links
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int GeneralFailure = 31;
inline constexpr int SharingViolation = 32; // held by another program
inline constexpr int FileExists = 80;
inline constexpr int DiskFull = 112;
} // namespace SystemCodes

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
