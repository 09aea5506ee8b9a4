#include "dialer/TelUri.h"

#include "core/Cp1252.h"

namespace tellaro {

namespace {

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool KeptAsIs(unsigned char c)
{
    return IsAsciiAlnum(c) || c == '+' || c == '*' || c == '-' || c == '.' || c == '(' || c == ')';
}

// C0 controls, DEL, and the five bytes Windows-1252 leaves undefined, which
// stand for the C1 controls of the same value.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

} // namespace

std::optional<std::string> TelUriFromNumber(const std::string& number)
{
    if (number.empty() || number.size() > MaxTelephonyNumberLength)
        return std::nullopt;
    for (char c : number)
        if (IsControl(static_cast<unsigned char>(c)))
            return std::nullopt;

    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri = "tel:";
    for (char c : Cp1252ToUtf8(number)) {
        const auto byte = static_cast<unsigned char>(c);
        if (KeptAsIs(byte)) {
            uri += c;
        } else {
            uri += '%';
            uri += Hex[byte >> 4];
            uri += Hex[byte & 0x0F];
        }
    }
    return uri;
}

} // namespace tellaro
