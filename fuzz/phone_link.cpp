// Phone links as a web page, a mail or another program hands them over: any
// bytes read as a tel: or callto: link. Invariants: a link read holds a
// number of digits, '*' and '#' (a '+' only in front) with a digit in it, an
// extension of such characters, and no control character anywhere; the
// number, made a link again ('#' percent-encoded), reads back as itself; the message for a link
// that cannot be called is short and printable, whatever the link held.

#include "FuzzSupport.h"
#include "dialer/PhoneLink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tellaro;

namespace {

bool Dialable(std::string_view number, bool plusAllowed)
{
    if (plusAllowed && !number.empty() && number.front() == '+')
        number.remove_prefix(1);
    return std::all_of(
        number.begin(), number.end(), [](char c) { return (c >= '0' && c <= '9') || c == '*' || c == '#'; });
}

bool HoldsControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PhoneLinkReading reading = ReadPhoneLink(text);
    if (reading.problem == PhoneLinkProblem::None) {
        const PhoneLink& link = reading.link;
        FUZZ_CHECK(Dialable(link.number, true));
        FUZZ_CHECK(link.number.find_first_of("0123456789") != std::string::npos);
        FUZZ_CHECK(Dialable(link.extension, false));
        FUZZ_CHECK(!HoldsControl(link.subaddress) && !HoldsControl(link.context));
        // '#' starts a link's fragment: a number's own is written %23.
        std::string written = "tel:";
        for (char c : link.number)
            written += c == '#' ? std::string("%23") : std::string(1, c);
        const PhoneLinkReading again = ReadPhoneLink(written);
        FUZZ_CHECK(again.problem == PhoneLinkProblem::None && again.link.number == link.number);
        return 0;
    }
    const std::string message = PhoneLinkProblemText(reading.problem, text);
    FUZZ_CHECK(!message.empty() && message.size() <= 160);
    FUZZ_CHECK(std::all_of(message.begin(), message.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F;
    }));
    return 0;
}
