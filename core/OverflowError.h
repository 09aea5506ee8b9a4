#pragma once

#include "core/ConvertError.h"

namespace tellaro {

// A number read from text that is too large for the 64-bit value it is
// stored in: "Floating point overflow".
class OverflowError : public ConvertError
{
public:
    OverflowError()
        : ConvertError("Floating point overflow")
    { }
};

} // namespace tellaro
