#include "dialer/TelUri.h"
#include "dialer/TelUriTelephony.h"

#include <gtest/gtest.h>
#include <optional>

using namespace tellaro;

namespace {

TEST(TelUri, EncodesDiallableNumbers)
{
    struct Case
    {
        std::string number;
        std::optional<std::string> uri;
    };
    const Case cases[] = {
        { "01234567", "tel:01234567" },
        { "+44 (0)20 7946-0958", "tel:+44%20(0)20%207946-0958" },
        { "030.1234", "tel:030.1234" },
        { "*31#0800", "tel:*31%230800" },
        { "#", std::nullopt }, // no digit
        { "", std::nullopt }, // empty
        { "0123+4", std::nullopt }, // '+' only in front
        { "0123,4", std::nullopt }, // modem pause
        { "0800FLOWERS", std::nullopt }, // letters
        { "0123\n4", std::nullopt }, // control character
        { std::string("01\0"
                      "23",
              4),
            std::nullopt }, // zero byte
        { "0123&x=1", std::nullopt }, // no URI syntax may slip through
        { "0123\xE9", std::nullopt }, // Windows-1252 letter
        { std::string(80, '9'), "tel:" + std::string(80, '9') },
        { std::string(81, '9'), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TelUriFromNumber(c.number), c.uri);
    }
}

class RecordingHandler : public ITelUriHandler
{
public:
    bool OpenTelUri(const std::string& uri) override
    {
        uris.push_back(uri);
        return accepts;
    }
    bool accepts = true;
    std::vector<std::string> uris;
};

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
        { "0123 45", true, true, kTapiReplyOk, true },
        { "0123 45", true, false, kTapiReplyNoRequestRecipient, true },
        { "0123 45", false, false, kTapiReplyNoRequestRecipient, false },
        { "", true, true, kTapiReplyInvalidDestAddress, false },
        { "12;rm -rf", true, true, kTapiReplyInvalidDestAddress, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        RecordingHandler handler;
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
