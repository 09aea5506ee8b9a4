#include "dialer/TelUri.h"
#include "dialer/TelUriTelephony.h"
#include "support/FakeTelUriHandler.h"

#include <gtest/gtest.h>
#include <optional>

using namespace tellaro;
using tellaro::test::FakeTelUriHandler;

namespace {

// The number goes to the phone app as it is, character for character; only
// what could read as URI syntax (or split the launcher's command line) is
// percent-encoded, and only what no URI can carry is refused.
TEST(TelUri, CarriesTheNumberAsItIs)
{
    struct Case
    {
        std::string number;
        std::optional<std::string> uri;
    };
    const Case cases[] = {
        { "01234567", "tel:01234567" }, { "0190 5678", "tel:0190%205678" }, // blank
        { " 0190  5678 ", "tel:%200190%20%205678%20" }, // blanks kept, not trimmed
        { "0123,,4", "tel:0123%2C%2C4" }, // modem pauses
        { "*31#0800", "tel:*31%230800" }, // '#' would start a fragment
        { "#", "tel:%23" }, { "+44 (0)20 7946-0958", "tel:+44%20(0)20%207946-0958" },
        { "0123+4", "tel:0123+4" }, // '+' carried wherever it stands
        { "030.1234", "tel:030.1234" }, { "0800FLOWERS", "tel:0800FLOWERS" }, // letters
        { "1-800-flowers", "tel:1-800-flowers" },
        { "1234"
          "0190 5678",
            "tel:12340190%205678" }, // carrier prefix 1234 in front
        { "*67 0190 5678", "tel:*67%200190%205678" }, // a prefix with a service code
        // URI and command-line syntax cannot slip through.
        { "12;phone-context=x", "tel:12%3Bphone-context%3Dx" },
        { "0123&x=1?y/z", "tel:0123%26x%3D1%3Fy%2Fz" }, { "50%", "tel:50%25" },
        { "0\"1'2\\3", "tel:0%221%272%5C3" },
        // Windows-1252 letters go as UTF-8.
        { "0123\xE9", "tel:0123%C3%A9" },
        { "\x80"
          "5",
            "tel:%E2%82%AC5" },
        { "", std::nullopt }, // empty
        { "0123\n4", std::nullopt }, // control characters
        { "0123\t4", std::nullopt }, { "0123\x7F", std::nullopt },
        { std::string("01\0"
                      "23",
              4),
            std::nullopt }, // zero byte
        { "01\x81"
          "23",
            std::nullopt }, // undefined in Windows-1252: a C1 control
        { std::string(80, '9'), "tel:" + std::string(80, '9') },
        { std::string(81, '9'), std::nullopt }, // longer than a request takes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TelUriFromNumber(c.number), c.uri);
    }
}

TEST(TelUriTelephony, RepliesByWhatTheDesktopDid)
{
    struct Case
    {
        const char* number;
        bool haveHandler;
        bool accepts;
        long reply;
        bool handed;
    };
    const Case cases[] = {
        { "0123 45", true, true, TapiReplyOk, true },
        { "0123 45", true, false, TapiReplyNoRequestRecipient, true },
        { "0123 45", false, false, TapiReplyNoRequestRecipient, false },
        { "", true, true, TapiReplyInvalidDestAddress, false },
        { "0123\n45", true, true, TapiReplyInvalidDestAddress, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        FakeTelUriHandler handler;
        handler.accepts = c.accepts;
        TelUriTelephony telephony(c.haveHandler ? &handler : nullptr);
        EXPECT_EQ(telephony.RequestMakeCall(c.number, "TDialer", "", ""), c.reply);
        if (c.handed)
            EXPECT_EQ(handler.uris, std::vector<std::string> { "tel:0123%2045" });
        else
            EXPECT_TRUE(handler.uris.empty());
    }
}

} // namespace
