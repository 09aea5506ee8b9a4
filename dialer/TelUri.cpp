#include "dialer/TelUri.h"

namespace tellaro {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsDiallable(char c, bool first)
{
    switch (c) {
    case '*':
    case '#':
    case ' ':
    case '-':
    case '.':
    case '(':
    case ')':
        return true;
    case '+':
        return first;
    default:
        return IsDigit(c);
    }
}

bool KeptAsIs(char c)
{
    return IsDigit(c) || c == '+' || c == '*' || c == '-' || c == '.' || c == '(' || c == ')';
}

} // namespace

std::optional<std::string> TelUriFromNumber(const std::string& number)
{
    if (number.empty() || number.size() > kMaxTelephonyNumberLength)
        return std::nullopt;
    bool anyDigit = false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (!IsDiallable(number[i], i == 0))
            return std::nullopt;
        anyDigit = anyDigit || IsDigit(number[i]);
    }
    if (!anyDigit)
        return std::nullopt;

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "tel:";
    for (char c : number) {
        if (KeptAsIs(c)) {
            uri += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        }
    }
    return uri;
}

} // namespace tellaro
