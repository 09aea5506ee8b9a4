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

} // namespace tellaro
