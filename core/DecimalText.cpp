#include "core/DecimalText.h"

#include "core/Cp1252.h"
#include "core/Errors.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace tellaro {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Parses a normalised ASCII number ("-12.5e+3") independent of the process
// locale.
std::optional<long double> ParseNormalised(const std::string& ascii)
{
#ifdef _WIN32
    // mingw's strtold reads all 64 bits of an extended mantissa (the C
    // library's has no long double of its own), but it takes the decimal
    // point of the process locale, and there is no form with a locale of its
    // own: the point becomes that locale's, as it is at this call.
    std::string text = ascii;
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, std::localeconv()->decimal_point);
    char* end = nullptr;
    errno = 0;
    const long double value = std::strtold(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
#else
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr))
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long double value = strtold_l(ascii.c_str(), &end, cLocale);
    if (end != ascii.c_str() + ascii.size())
        return std::nullopt;
#endif
    // A value too large for extended precision is not a number we can use;
    // one too small to represent reads as (nearly) zero.
    if (errno == ERANGE && std::isinf(value))
        return std::nullopt;
    return value;
}

} // namespace

std::string InvalidFloatMessage(std::string_view text)
{
    // Appended, not "x" + a temporary: GCC 12 at -O3 takes that insert for an
    // overlapping copy (-Wrestrict), wrongly.
    std::string message = "'";
    message += Cp1252ToUtf8(text);
    message += "' is not a valid floating point value";
    return message;
}

long double StrToFloat(std::string_view text, const RegionalSettings& regional)
{
    // The separator is compared in the file's code page. A separator with no
    // Windows-1252 form can never occur in 8-bit text, so none is accepted.
    const std::string separator = Utf8ToCp1252(regional.DecimalSeparator).value_or(std::string());

    auto fail = [&]() -> long double { throw ConvertError(InvalidFloatMessage(text)); };

    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size && text[pos] == ' ')
        ++pos;

    std::string ascii;
    if (pos < size && (text[pos] == '+' || text[pos] == '-'))
        ascii += text[pos++];

    std::size_t mantissaDigits = 0;
    bool seenSeparator = false;
    while (pos < size) {
        const char c = text[pos];
        if (IsDigit(c)) {
            ascii += c;
            ++mantissaDigits;
            ++pos;
        } else if (!seenSeparator && !separator.empty() && text.substr(pos, separator.size()) == separator) {
            ascii += '.';
            seenSeparator = true;
            pos += separator.size();
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return fail();

    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ascii += 'e';
        ++pos;
        if (pos < size && (text[pos] == '+' || text[pos] == '-'))
            ascii += text[pos++];
        std::size_t exponentDigits = 0;
        while (pos < size && IsDigit(text[pos])) {
            ascii += text[pos++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return fail();
    }

    while (pos < size && text[pos] == ' ')
        ++pos;
    if (pos != size)
        return fail();

    const std::optional<long double> value = ParseNormalised(ascii);
    if (!value)
        return fail();
    return *value;
}

double ToDouble(long double value)
{
    const double stored = static_cast<double>(value);
    if (std::isinf(stored) && !std::isinf(value))
        throw OverflowError();
    return stored;
}

} // namespace tellaro
