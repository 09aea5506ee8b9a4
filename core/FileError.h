#pragma once

#include "core/Error.h"

#include <string>

namespace tellaro {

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

} // namespace tellaro
