#include "dialer/PortBoxItem.h"
#include "support/FakeCallLineSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::FakeCallLineSource;

namespace {

// The port box's texts, exactly as the dial request takes them: the four
// serial ports for the modem, and "Phone app" for the desktop's phone app.
TEST(PortBoxItems, TheFixedItemsTakeExactlyTheirTexts)
{
    std::vector<std::string> listed;
    for (const PortBoxItem& item : FixedPortBoxItems())
        listed.push_back(item.text);
    EXPECT_EQ(listed, (std::vector<std::string> { "COM1", "COM2", "COM3", "COM4", "Phone app" }));

    struct Case
    {
        const char* text;
        bool taken;
        TMode mode;
        TComPort port;
    };
    const Case cases[] = {
        { "COM1", true, mDirect, dpCOM1 },
        { "COM2", true, mDirect, dpCOM2 },
        { "COM3", true, mDirect, dpCOM3 },
        { "COM4", true, mDirect, dpCOM4 },
        { "Phone app", true, mTapi, dpCOM1 },
        { "phone app", false, mDirect, dpCOM1 },
        { "Phone App", false, mDirect, dpCOM1 },
        { "PHONE APP", false, mDirect, dpCOM1 },
        { " Phone app", false, mDirect, dpCOM1 },
        { "Phone app ", false, mDirect, dpCOM1 },
        { "Phone  app", false, mDirect, dpCOM1 },
        { "Phoneapp", false, mDirect, dpCOM1 },
        { "Phone", false, mDirect, dpCOM1 },
        { "com3", false, mDirect, dpCOM1 },
        { "COM5", false, mDirect, dpCOM1 },
        { "COM3\r", false, mDirect, dpCOM1 },
        { "", false, mDirect, dpCOM1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PortBoxItem* port = FindFixedPortBoxItem(c.text);
        ASSERT_EQ(port != nullptr, c.taken);
        if (!port)
            continue;
        EXPECT_EQ(port->mode, c.mode);
        if (c.mode == mDirect) {
            EXPECT_EQ(port->port, c.port);
        }
    }
}

// The box lists the fixed items, then each source's lines in the order the
// sources are given; a name already listed is not listed twice (the first
// is the one a dial takes).
TEST(PortBoxItems, TheLinesFollowTheFixedItemsSourceBySource)
{
    FakeCallLineSource sip;
    FakeCallLineSource modems;
    const std::vector<ICallLineSource*> sources { &sip, &modems, nullptr };
    const std::vector<AnsiString> fixed { "COM1", "COM2", "COM3", "COM4", "Phone app" };
    EXPECT_EQ(PortBoxTexts({}), fixed);
    EXPECT_EQ(PortBoxTexts(sources), fixed) << "sources without lines add nothing";

    modems.Add("Acme Voice 4G (7518)");
    modems.Add("Zeta LTE (0042)");
    sip.Add("SIP (baresip)");
    modems.Add("COM3");
    modems.Add("SIP (baresip)");
    std::vector<AnsiString> all = fixed;
    all.insert(all.end(), { "SIP (baresip)", "Acme Voice 4G (7518)", "Zeta LTE (0042)" });
    EXPECT_EQ(PortBoxTexts(sources), all);

    modems.Remove("Acme Voice 4G (7518)");
    all.erase(all.begin() + 6);
    EXPECT_EQ(PortBoxTexts(sources), all);
}

} // namespace
