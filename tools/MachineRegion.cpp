#include "tools/MachineRegion.h"

#include <cstring>

namespace tellaro::logtool {

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::optional<std::string> DatePatternFromStrftime(std::string_view format)
{
    std::string pattern;
    std::string quoted; // letters that stand for themselves
    const auto flushQuoted = [&] {
        if (!quoted.empty())
            pattern += "'" + quoted + "'";
        quoted.clear();
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            if (IsLetter(c)) {
                quoted += c;
            } else {
                flushQuoted();
                // A quote mark stands for itself inside the other quotes.
                if (c == '\'')
                    pattern += "\"'\"";
                else if (c == '"')
                    pattern += "'\"'";
                else
                    pattern += c;
            }
            continue;
        }
        flushQuoted();
        if (++i >= format.size())
            return std::nullopt;
        // glibc's flags: '-' drops the padding, the others change nothing
        // that reading needs.
        bool unpadded = false;
        while (i < format.size() && std::strchr("-_0^#", format[i]) != nullptr) {
            unpadded = unpadded || format[i] == '-';
            ++i;
        }
        // The alternative forms (%Ey, %Od) read as the plain ones.
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
            ++i;
        if (i >= format.size())
            return std::nullopt;
        switch (format[i]) {
        case 'd':
            pattern += unpadded ? "d" : "dd";
            break;
        case 'e':
            pattern += "d";
            break;
        case 'm':
            pattern += unpadded ? "M" : "MM";
            break;
        case 'y':
            pattern += "yy";
            break;
        case 'Y':
            pattern += "yyyy";
            break;
        case 'b':
        case 'h':
            pattern += "MMM";
            break;
        case 'B':
            pattern += "MMMM";
            break;
        case 'a':
            pattern += "ddd";
            break;
        case 'A':
            pattern += "dddd";
            break;
        case 'D':
            pattern += "MM/dd/yy";
            break;
        case 'F':
            pattern += "yyyy-MM-dd";
            break;
        case 'n':
        case 't':
            pattern += ' ';
            break;
        case '%':
            pattern += '%';
            break;
        default:
            return std::nullopt;
        }
    }
    flushQuoted();
    if (pattern.empty())
        return std::nullopt;
    return pattern;
}

} // namespace tellaro::logtool
