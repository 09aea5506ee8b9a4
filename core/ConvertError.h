#pragma once

#include "core/Error.h"

namespace tellaro {

// A text that is not a decimal number: "'%s' is not a valid floating point value".
class ConvertError : public Error
{
public:
    using Error::Error;
};

} // namespace tellaro
