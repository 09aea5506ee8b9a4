/*
 * Checks how tel: and callto: links are read into a number, extension, subaddress and context, or
 * refused with a problem, and how that problem is worded for the user. Reads() and Refuses() build
 * the rows, and one parameterised test runs them all, grouped into suites by the rule they test.
 * The last test covers the message text on its own.
 */
#include "dialer/PhoneLink.h"

#include <gtest/gtest.h>

using namespace tellaro;

namespace {

struct LinkCase
{
    std::string text;
    PhoneLinkProblem problem;
    PhoneLink link;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of LinkCase;
// without it a failed row would be shown as raw bytes.
void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class PhoneLinkReader : public testing::TestWithParam<LinkCase>
{
};

TEST_P(PhoneLinkReader, ReadsTheNumberAndItsParameters)
{
    const LinkCase& c = GetParam();
    const PhoneLinkReading reading = ReadPhoneLink(c.text);
    ASSERT_EQ(reading.problem, c.problem);
    if (c.problem != PhoneLinkProblem::None)
        return;
    EXPECT_EQ(reading.link.number, c.link.number);
    EXPECT_EQ(reading.link.extension, c.link.extension);
    EXPECT_EQ(reading.link.subaddress, c.link.subaddress);
    EXPECT_EQ(reading.link.context, c.link.context);
}

// A link read into these parts.
LinkCase Reads(std::string text, std::string number, std::string extension = {}, std::string subaddress = {},
    std::string context = {})
{
    return { std::move(text), PhoneLinkProblem::None,
        PhoneLink { std::move(number), std::move(extension), std::move(subaddress), std::move(context) } };
}

LinkCase Refuses(std::string text, PhoneLinkProblem problem)
{
    return { std::move(text), problem, PhoneLink {} };
}

constexpr auto OtherScheme = PhoneLinkProblem::OtherScheme;
constexpr auto NoNumber = PhoneLinkProblem::NoNumber;

INSTANTIATE_TEST_SUITE_P(Separators, PhoneLinkReader,
    testing::Values(Reads("tel:+44-20-7946-0958", "+442079460958"),
        Reads("tel:+1.(212).555.0100", "+12125550100"),
        Reads("tel:0190 5678", "01905678"), // blanks, as hand-written links hold them
        Reads("tel:*31%230800", "*31#0800"), Reads("tel:*31#0800", "*31"), // a bare '#' starts the fragment
        Reads("TEL:112", "112"), // the scheme in any case
        Reads("tel:-0-", "0")));

// Separators go from the extension too, so 12-3 becomes 123, while phone-context keeps its hyphen.
// An extension that is present but cannot be dialled refuses the link and is not ignored like an
// unknown parameter.
INSTANTIATE_TEST_SUITE_P(Parameters, PhoneLinkReader,
    testing::Values(Reads("tel:+44-20-7946-0958;ext=12-3", "+442079460958", "123"),
        Reads("tel:+44207;EXT=9;isub=1234;phone-context=x", "+44207", "9", "1234", "x"),
        Reads("tel:7042;phone-context=+1-212", "7042", "", "", "+1-212"),
        Reads("tel:7042;phone-context=example.com", "7042", "", "", "example.com"),
        Reads("tel:112;unknown=1;also", "112"), // unknown parameters ignored
        Reads("tel:112?call#fragment", "112"),
        Refuses("tel:112;ext=", NoNumber), // an extension without digits
        Refuses("tel:112;ext=12a", NoNumber)));

// The link is split at ';' before percent signs are decoded. So %3B stays data inside isub, while
// in the number it is one more character that cannot be dialled.
INSTANTIATE_TEST_SUITE_P(PercentEncoding, PhoneLinkReader,
    testing::Values(Reads("tel:%2B44%2020%207946%200958", "+442079460958"),
        Reads("tel:0190%205678", "01905678"),
        Reads("tel:112;isub=a%3Bb", "112", "", "a;b"), // an encoded ';' is data
        Refuses("tel:11%3B2", NoNumber), Refuses("tel:%2", NoNumber), // broken encoding
        Refuses("tel:12%zz", NoNumber), Refuses("tel:12%0A34", NoNumber), // a line break
        Refuses("tel:12%00", NoNumber)));

// Signs alone are no number: at least one digit is needed. The 2001 digits are refused for their
// length.
INSTANTIATE_TEST_SUITE_P(NoDigits, PhoneLinkReader,
    testing::Values(Refuses("tel:", NoNumber), Refuses("tel:+", NoNumber), Refuses("tel:*#", NoNumber),
        Refuses("tel:--", NoNumber), Refuses("tel:0800FLOWERS", NoNumber), // letters are not dialled
        Refuses("tel:12+34", NoNumber), // '+' only in front
        Refuses("tel:12\n34", NoNumber), Refuses("tel:" + std::string(2001, '1'), NoNumber),
        Refuses("callto://someone.online", NoNumber)));

// The scheme has to match as a whole from the start of the text, so telephone:, xtel: and a tel:
// further in do not count.
INSTANTIATE_TEST_SUITE_P(OtherSchemes, PhoneLinkReader,
    testing::Values(Refuses("", OtherScheme), Refuses("+442079460958", OtherScheme),
        Refuses("sip:alice@example.com", OtherScheme), Refuses("https://example.com/", OtherScheme),
        Refuses("telephone:112", OtherScheme), Refuses("xtel:112", OtherScheme),
        Refuses("mailto:tel:112", OtherScheme)));

INSTANTIATE_TEST_SUITE_P(CalltoForms, PhoneLinkReader,
    testing::Values(Reads("callto:+44-20-7946-0958", "+442079460958"),
        Reads("callto://+442079460958", "+442079460958"), Reads("CallTo:+44 20 7946 0958", "+442079460958"),
        Reads("callto://0190%205678", "01905678"), Reads("callto:112?call", "112")));

// The message quotes the link so that the user knows which one, shortened
// and without anything that would break the box's text.
TEST(PhoneLinkProblemText, QuotesTheLinkSafely)
{
    EXPECT_EQ(PhoneLinkProblemText(PhoneLinkProblem::OtherScheme, "sip:a@b"),
        "Tellaro calls tel: and callto: links only, not \"sip:a@b\"");
    // Bytes that are not printable ASCII become one '?' each: the line break gives one, the
    // two-byte character at the end gives two.
    EXPECT_EQ(PhoneLinkProblemText(PhoneLinkProblem::NoNumber, "tel:x\ny\xC3\xA9"),
        "The link \"tel:x?y??\" holds no phone number Tellaro can dial");
    const std::string longText
        = PhoneLinkProblemText(PhoneLinkProblem::NoNumber, "tel:" + std::string(500, 'a'));
    // The quote stops after 60 characters, the 4 of tel: and 56 of the 500 letters, and three dots
    // mark the cut.
    EXPECT_EQ(
        longText, "The link \"tel:" + std::string(56, 'a') + "...\" holds no phone number Tellaro can dial");
}

} // namespace
