/*
 * Reads a phone link into its number and parameters, or a reason for refusal, and words the
 * message for a refused one. ReadPhoneLink checks the scheme and the length, cuts off the query
 * and fragment, splits the rest at ';', and only then decodes each piece. The first piece must
 * pass DialableNumber; the others are matched by name. A fault in one piece refuses the whole
 * link, so a caller does not get a half-read result.
 */
#include "dialer/PhoneLink.h"

#include <optional>
#include <vector>

namespace tellaro {

namespace {

constexpr std::size_t MaxLinkLength = 2000;
constexpr std::size_t QuotedLinkLength = 60;

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text)
{
    std::string lowered;
    for (char c : text)
        lowered += Lower(c);
    return lowered;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsControl(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20 without
    // this conversion.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Blanks are not separators in RFC 3966, but links written by hand (and
// callto: links) hold them, percent-encoded or not.
bool IsVisualSeparator(char c)
{
    return c == '-' || c == '.' || c == '(' || c == ')' || c == ' ';
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    const char lower = Lower(c);
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// Nothing for broken encoding or a decoded control character.
std::optional<std::string> PercentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both hex digits must still be there: "%4" at the end of the text is refused.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%2B" gives 2 * 16 + 11 = 43, which is '+'.
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Tested after decoding, so "%0A" is refused just like a plain line feed.
        if (IsControl(c))
            return std::nullopt;
        decoded += c;
    }
    return decoded;
}

// The dialable characters of a number with its separators dropped; nothing
// when it holds another character or no digit.
std::optional<std::string> DialableNumber(std::string_view text, bool plusAllowed)
{
    std::string number;
    bool digit = false;
    for (char c : text) {
        if (IsVisualSeparator(c))
            continue;
        // Separators add nothing to number, so "(+44)" still keeps its plus. In "4+4" number is no
        // longer empty, and the plus is refused by the next test.
        if (c == '+' && plusAllowed && number.empty()) {
            number += c;
            continue;
        }
        if (!IsDigit(c) && c != '*' && c != '#')
            return std::nullopt;
        // '*' and '#' alone do not make a number: "*#" ends without a digit and gives nothing.
        digit = digit || IsDigit(c);
        number += c;
    }
    if (!digit)
        return std::nullopt;
    return number;
}

// Returns at least one part, even for empty text, so the caller may use front() unchecked. "1;;2"
// gives "1", "" and "2". The parts are views into text and must not outlive it.
std::vector<std::string_view> SplitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

PhoneLinkReading Refused(PhoneLinkProblem problem)
{
    PhoneLinkReading reading;
    reading.problem = problem;
    return reading;
}

} // namespace

PhoneLinkReading ReadPhoneLink(std::string_view text)
{
    const std::size_t colon = text.find(':');
    const std::string scheme
        = colon == std::string_view::npos ? std::string() : Lowered(text.substr(0, colon));
    // Without a colon the scheme is empty and refused here, so colon is a real position below.
    if (scheme != "tel" && scheme != "callto")
        return Refused(PhoneLinkProblem::OtherScheme);
    // Comes after the scheme test, so an overlong link of another kind is still reported as
    // OtherScheme.
    if (text.size() > MaxLinkLength)
        return Refused(PhoneLinkProblem::NoNumber);

    std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) == "//")
        rest.remove_prefix(2);
    // A plain '#' ends the number here; one that is to be dialled must be written "%23".
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Split before decoding: an encoded ';' is part of a value.
    const std::vector<std::string_view> parts = SplitAt(rest, ';');

    const std::optional<std::string> subscriber = PercentDecoded(parts.front());
    if (!subscriber)
        return Refused(PhoneLinkProblem::NoNumber);
    std::optional<std::string> number = DialableNumber(*subscriber, true);
    if (!number)
        return Refused(PhoneLinkProblem::NoNumber);

    PhoneLinkReading reading;
    reading.link.number = std::move(*number);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t equals = parts[i].find('=');
        const std::string name = Lowered(parts[i].substr(0, equals));
        // A parameter without '=' has an empty value. For ";ext" that refuses the link, as an
        // extension needs a digit. Broken encoding refuses it even in a parameter that is
        // otherwise ignored.
        const std::optional<std::string> value = PercentDecoded(
            equals == std::string_view::npos ? std::string_view() : parts[i].substr(equals + 1));
        if (!value)
            return Refused(PhoneLinkProblem::NoNumber);
        if (name == "ext") {
            std::optional<std::string> extension = DialableNumber(*value, false);
            if (!extension)
                return Refused(PhoneLinkProblem::NoNumber);
            // When a parameter is repeated, the last one counts: ";ext=12;ext=34" leaves "34".
            reading.link.extension = std::move(*extension);
        } else if (name == "isub") {
            reading.link.subaddress = *value;
        } else if (name == "phone-context") {
            reading.link.context = *value;
        }
    }
    return reading;
}

std::string PhoneLinkProblemText(PhoneLinkProblem problem, std::string_view text)
{
    std::string quoted;
    for (char c : text.substr(0, QuotedLinkLength)) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte outside printable ASCII becomes its own '?', so cutting at 60 bytes cannot
        // leave half a UTF-8 character.
        quoted += (byte < 0x20 || byte >= 0x7F) ? '?' : c;
    }
    if (text.size() > QuotedLinkLength)
        quoted += "...";
    switch (problem) {
    case PhoneLinkProblem::None:
        break;
    case PhoneLinkProblem::OtherScheme:
        return "Tellaro calls tel: and callto: links only, not \"" + quoted + "\"";
    case PhoneLinkProblem::NoNumber:
        return "The link \"" + quoted + "\" holds no phone number Tellaro can dial";
    }
    return {};
}

} // namespace tellaro
