#pragma once

#include <string>
#include <string_view>

namespace tellaro {

// What a tel: or callto: link (as a desktop hands it to the program that
// takes phone links) asks to call.
struct PhoneLink
{
    // The number to dial: its digits, '*' and '#', with a leading '+' for a
    // global number. Visual separators (- . ( ) and blanks) are gone.
    std::string number;
    // ";ext=": an extension reached after the number, digits only (empty:
    // none). Not dialled: a modem cannot know when the call is answered.
    std::string extension;
    // ";isub=": an ISDN subaddress, as written (empty: none).
    std::string subaddress;
    // ";phone-context=" of a local number: the place it is dialled in, a
    // global number prefix or a domain name, as written (empty: none).
    std::string context;
};

enum class PhoneLinkProblem
{
    None,
    OtherScheme, // neither tel: nor callto:
    NoNumber, // no digit, or characters no phone number holds
};

struct PhoneLinkReading
{
    PhoneLinkProblem problem = PhoneLinkProblem::None;
    PhoneLink link; // meaningful when problem is None
};

// Reads a link by RFC 3966: "tel:+44-20-7946-0958;ext=12" gives the number
// "+442079460958" and the extension "12". The scheme and the parameters'
// names are matched without regard to case; percent-encoding is decoded
// (invalid encoding is NoNumber); unknown parameters and anything after '?'
// are ignored. callto: links are read the same way, also in the forms
// "callto://+44..." and with blanks between the digits. A link longer than
// 2000 bytes, or holding a control character, is NoNumber.
PhoneLinkReading ReadPhoneLink(std::string_view text);

// The message shown for a link that cannot be called (problem not None).
// The link is quoted shortened and without control characters.
std::string PhoneLinkProblemText(PhoneLinkProblem problem, std::string_view text);

} // namespace tellaro
