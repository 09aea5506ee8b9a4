// Decimal numbers from the rate files: StrToFloat on any text with the
// regional decimal separator '.', ',' or a few unusual ones, checked against
// the grammar of the number written out separately here.

#include "FuzzSupport.h"
#include "core/DecimalText.h"
#include "core/Errors.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tellaro;

namespace {

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

// blanks, sign, digits with at most one separator (at least one digit),
// exponent with at least one digit, blanks.
bool MatchesGrammar(std::string_view t, std::string_view sep)
{
    std::size_t p = 0;
    while (p < t.size() && t[p] == ' ')
        ++p;
    if (p < t.size() && (t[p] == '+' || t[p] == '-'))
        ++p;
    std::size_t digits = 0;
    bool seenSep = false;
    for (;;) {
        if (p < t.size() && Digit(t[p])) {
            ++digits;
            ++p;
        } else if (!seenSep && !sep.empty() && t.substr(p, sep.size()) == sep) {
            seenSep = true;
            p += sep.size();
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        if (p < t.size() && (t[p] == '+' || t[p] == '-'))
            ++p;
        std::size_t exp = 0;
        while (p < t.size() && Digit(t[p])) {
            ++exp;
            ++p;
        }
        if (exp == 0)
            return false;
    }
    while (p < t.size() && t[p] == ' ')
        ++p;
    return p == t.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // UTF-8 separators: the usual two, the Windows-1252 euro sign (one byte
    // in the file: 0x80), one with no Windows-1252 form, and none at all.
    static const char* const separators[] = { ".", ",", ".", ",", "\xe2\x82\xac", "\xd9\xab", "" };
    RegionalSettings regional;
    regional.DecimalSeparator = separators[data[0] % std::size(separators)];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The separator as it stands in 8-bit text.
    std::string_view sep8 = regional.DecimalSeparator;
    if (sep8 == "\xe2\x82\xac")
        sep8 = "\x80";
    else if (sep8 == "\xd9\xab")
        sep8 = "";

    bool accepted = true;
    long double value = 0;
    try {
        value = StrToFloat(text, regional);
    } catch (const ConvertError& e) {
        accepted = false;
        // The message is read as a C string: it ends at a zero byte of the text.
        FUZZ_CHECK(std::string(e.what()) == InvalidFloatMessage(text).c_str());
    }
    if (accepted) {
        FUZZ_CHECK(MatchesGrammar(text, sep8));
        FUZZ_CHECK(std::isfinite(value));
    } else if (MatchesGrammar(text, sep8)) {
        // Only a value beyond extended precision may be refused: it has an
        // exponent or a long run of digits.
        FUZZ_CHECK(text.size() > 4900 || text.find_first_of("eE") != std::string_view::npos);
    }
    return 0;
}
