#pragma once

#include "core/RegionalSettings.h"

#include <string_view>

namespace tellaro {

// Reads a decimal number from 8-bit text: optional blanks (the space
// character only) before and after, an optional sign, digits with at most one
// regional decimal separator, and an optional exponent (E or e, an optional
// sign, digits). Anything else, the empty text included, throws ConvertError
// "'%s' is not a valid floating point value" with the text in place of %s.
// The result is in extended precision; callers that store a 64-bit value
// round it once.
long double StrToFloat(std::string_view text, const RegionalSettings& regional);

// An extended-precision value rounded to the 64-bit value it is stored in.
// A value too large for it throws OverflowError ("Floating point overflow"),
// so that no infinity reaches a box or a file; a value too small becomes zero.
double ToDouble(long double value);

// The conversion error's message for a text (8-bit text shown as UTF-8).
std::string InvalidFloatMessage(std::string_view text);

} // namespace tellaro
