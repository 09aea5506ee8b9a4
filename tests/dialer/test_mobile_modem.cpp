/*
 * Checks the rules for calling through a mobile modem on plain values, without a bus or a modem.
 * Hand-made modems go into a MobileModemList, which gives each a line name and finds it again by
 * that text. Status numbers go through CheckMobileModem, which decides whether to dial, enable,
 * wait or refuse, and bus error names are turned into messages. Reported call states then move a
 * CallProgress, first directly through ReportMobileCallState and then through MobileCallCourse,
 * which also weighs the answer to Start.
 */
#include "dialer/MobileCallCourse.h"
#include "dialer/MobileModem.h"
#include "dialer/MobileModemList.h"
#include "dialer/MobileModemReadiness.h"
#include "dialer/ModemManagerCallState.h"
#include "dialer/ModemManagerMessages.h"
#include "dialer/ModemManagerTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;
using namespace std::string_literals;

namespace {

// Builds a modem with the fields these tests need. The first port becomes the primary one; without
// ports primaryPort keeps its default. The front is taken from modem.ports, since the parameter
// has been moved from by then.
MobileModem Modem(std::string path, std::string model, std::string id, std::vector<std::string> ports = {})
{
    MobileModem modem;
    modem.objectPath = std::move(path);
    modem.model = std::move(model);
    modem.equipmentIdentifier = std::move(id);
    modem.ports = std::move(ports);
    if (!modem.ports.empty())
        modem.primaryPort = modem.ports.front();
    return modem;
}

TEST(MobileModemLineName, ShowsModelAndLastFourOfIdentifier)
{
    struct Case
    {
        std::string model, id;
        AnsiString name;
    };
    // Model and identifier come in as UTF-8, the name goes out as Windows-1252. Control characters
    // and direction marks are dropped, so "\x1B[31m" leaves "[31m", while "\r\n" becomes a single
    // blank. Cleaning and decoding come before the last four are taken: of "12é34" they are
    // "2é34". Literals are split after a hex escape because the digits that follow would otherwise
    // be read as part of it.
    const Case cases[] = {
        { "Acme Voice 4G", "356938035643518", "Acme Voice 4G (3518)" },
        { "  Acme Voice 4G  ", " 867518 ", "Acme Voice 4G (7518)" }, // blanks around either are not shown
        { "EM7455", "518", "EM7455 (518)" }, // shorter than four: all of it
        { "EM7455", "", "EM7455" }, // no identifier: no brackets
        { "", "356938035643518", "Mobile modem (3518)" },
        { "Acme\r\nVoice", "1234", "Acme Voice (1234)" }, // a line break would split settings.dat's line
        // Marks that turn the text's direction would show "(8157)".
        { "Acme\xE2\x80\xAE 4G\xE2\x81\xA6",
            "12\xE2\x80\x8F"
            "34",
            "Acme 4G (1234)" },
        { "Acme\x1B[31m",
            "\x1B"
            "1234",
            "Acme[31m (1234)" },
        { "Caf\xC3\xA9 4G", "1234", "Caf\xE9 4G (1234)" }, // UTF-8 on the bus, Windows-1252 in the box
        { "Модем", "1234", "????? (1234)" }, // no Windows-1252 form
        { "M",
            "12\xC3\xA9"
            "34",
            "M (2\xE9"
            "34)" }, // four characters, not four bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(MobileModemLineName(c.model, c.id), c.name) << c.model << " / " << c.id;
}

// A model of 100 KB would fill the port box's edit to its limit, so that
// the text read back names no line: the name is cut, the digits that tell
// modems apart kept.
TEST(MobileModemLineName, StaysShortEnoughForThePortBox)
{
    // Both parts are oversized here, so neither the model nor the identifier may decide the length
    // of the result.
    const AnsiString name = MobileModemLineName(std::string(100 * 1024, 'M'), std::string(100 * 1024, '7'));
    EXPECT_EQ(name.size(), MobileModemNameLimit);
    // The substr leaves "... (7777)", ten characters: the cut is marked with dots and the bracket
    // stays whole, so the name still passes as a modem's below.
    EXPECT_EQ(name.substr(name.size() - 10), "MMM... (7777)"s.substr(3));
    EXPECT_TRUE(LooksLikeMobileModemLineName(name));

    // The third argument asks for 15 characters of the identifier instead of four; the model has
    // to give way for them.
    const AnsiString wide = MobileModemLineName(std::string(200, 'W'), "356938035647518", 15);
    EXPECT_EQ(wide.size(), MobileModemNameLimit);
    // Compares the last 18 characters, " (356938035647518)": a blank, two brackets and 15 digits.
    EXPECT_EQ(wide.substr(wide.size() - 18), "... (356938035647518)"s.substr(3));
    // Blanks before the cut are not kept in front of the dots.
    EXPECT_EQ(
        MobileModemLineName(std::string(56, 'a') + "   bbbbbbbbbb", "1"), std::string(56, 'a') + "... (1)");
    // Short enough: as it is.
    const std::string model(MobileModemNameLimit - 7, 'x');
    // " (1234)" takes 7 characters, so this name is exactly as long as the limit and must not be
    // cut.
    EXPECT_EQ(MobileModemLineName(model, "1234"), model + " (1234)");
}

TEST(MobileModemDialString, KeepsWhatAModemDialsAndRefusesTheRest)
{
    struct Case
    {
        AnsiString number;
        std::string dialled; // empty: refused
    };
    // Blanks, brackets, hyphens, dots and slashes are dropped; digits, '*', '#', ',' and a leading
    // '+' are kept. Any other character refuses the whole number instead of being left out,
    // because dialling "01234" for "0123\r4" could reach someone else. The "(0)" of the second
    // case keeps its zero, which gives +4402079460958.
    const Case cases[] = {
        { "01905678", "01905678" },
        { "+44 (0)20 7946-0958",
            "+440207946"
            "0958" },
        { "030.1234/56", "030123456" },
        { "*31#0800,,12", "*31#0800,,12" },
        { "0123;+CFUN=0", "" }, // ';' would end the modem's dial command
        { "0800FLOWERS", "" },
        { "0123\r4", "" },
        { "0123+4", "" }, // '+' only in front
        { " - ", "" }, // nothing to dial
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MobileModemDialString(c.number), c.dialled) << c.number;
}

TEST(MobileModemHoldsDevice, MatchesPortNamesUnderDev)
{
    // A device is held when the name after "/dev/" equals one of the modem's ports in full, not
    // only the primary one. "ttyUSB" is the beginning of two ports and still matches none, and the
    // empty name left by "/dev/" matches nothing, even for a modem without ports.
    const MobileModem modem = Modem("/m/0", "Acme", "1", { "ttyUSB2", "ttyUSB0", "cdc-wdm0" });
    EXPECT_TRUE(MobileModemHoldsDevice(modem, "/dev/ttyUSB2"));
    EXPECT_TRUE(MobileModemHoldsDevice(modem, "/dev/ttyUSB0"));
    EXPECT_FALSE(MobileModemHoldsDevice(modem, "/dev/ttyUSB1"));
    EXPECT_FALSE(MobileModemHoldsDevice(modem, "/dev/ttyUSB"));
    EXPECT_FALSE(MobileModemHoldsDevice(modem, "/tmp/ttyUSB2")); // not a device
    EXPECT_FALSE(MobileModemHoldsDevice(modem, "/dev/"));
    EXPECT_FALSE(MobileModemHoldsDevice(Modem("/m/1", "Acme", "1"), "/dev/"));
}

TEST(MobileModemList, FollowsModemsAndFindsThemAgainByIdentifier)
{
    MobileModemList list;
    list.Put(Modem("/org/freedesktop/ModemManager1/Modem/0", "Zeta 5G", "000000000001111", { "ttyUSB2" }));
    list.Put(
        Modem("/org/freedesktop/ModemManager1/Modem/1", "Acme Voice 4G", "356938035647518", { "ttyACM0" }));
    // Zeta was put in first, yet Acme is listed first: the names are sorted, whatever the order of
    // arrival or path.
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Acme Voice 4G (7518)", "Zeta 5G (1111)" }));
    ASSERT_NE(list.FindByLineName("Acme Voice 4G (7518)"), nullptr);
    EXPECT_EQ(
        list.FindByLineName("Acme Voice 4G (7518)")->objectPath, "/org/freedesktop/ModemManager1/Modem/1");
    // The text must match exactly, upper and lower case included.
    EXPECT_EQ(list.FindByLineName("acme voice 4g (7518)"), nullptr);
    EXPECT_EQ(list.LineHoldingDevice("/dev/ttyACM0"), "Acme Voice 4G (7518)");
    EXPECT_EQ(list.LineHoldingDevice("/dev/ttyS0"), "");

    // Replugged: a new object path before the bus said the old one left.
    // The same device is one item, found by the text settings.dat keeps.
    list.Put(
        Modem("/org/freedesktop/ModemManager1/Modem/7", "Acme Voice 4G", "356938035647518", { "ttyACM1" }));
    // Put replaces the entry with the same equipment identifier although the path is new. Matching
    // by path alone would leave two entries for one device, and both would then have to show more
    // digits.
    EXPECT_EQ(list.LineNames().size(), 2u);
    ASSERT_NE(list.FindByLineName("Acme Voice 4G (7518)"), nullptr);
    EXPECT_EQ(
        list.FindByLineName("Acme Voice 4G (7518)")->objectPath, "/org/freedesktop/ModemManager1/Modem/7");
    EXPECT_EQ(list.FindByEquipmentIdentifier("356938035647518")->objectPath,
        "/org/freedesktop/ModemManager1/Modem/7");
    // An empty identifier finds no modem, so modems that report none are not taken for one
    // another.
    EXPECT_EQ(list.FindByEquipmentIdentifier(""), nullptr);
    // The old port left with the replaced entry; the device now holds ttyACM1.
    EXPECT_EQ(list.LineHoldingDevice("/dev/ttyACM0"), "");

    // The old path leaving late removes nothing.
    EXPECT_FALSE(list.Remove("/org/freedesktop/ModemManager1/Modem/1"));
    // Remove goes by object path and returns whether an entry had it. Were it to go by device, the
    // late signal for the old path would take away the modem that has just come back.
    EXPECT_TRUE(list.Remove("/org/freedesktop/ModemManager1/Modem/7"));
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Zeta 5G (1111)" }));
    EXPECT_EQ(list.FindByLineName("Acme Voice 4G (7518)"), nullptr);
}

TEST(MobileModemList, ModemsThatWouldShareATextShowMoreOfTheirIdentifiers)
{
    MobileModemList list;
    // The identifiers in this test differ only deep inside. 356938035647518 and 356938035657518
    // share their last four digits, 7518, and first differ in the fifth from the end, 4 against 5.
    list.Put(Modem("/m/0", "Acme", "356938035647518"));
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Acme (7518)" }));
    list.Put(Modem("/m/1", "Acme", "356938035657518"));
    list.Put(Modem("/m/2", "Zeta",
        "356938035657518"
        "0"));
    // Only modems whose texts would be equal show more. Both Acme modems need five digits; Zeta
    // ends in 5180, collides with nobody and stays at four.
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Acme (47518)", "Acme (57518)", "Zeta (5180)" }));
    EXPECT_EQ(list.FindByLineName("Acme (47518)")->objectPath, "/m/0");
    EXPECT_EQ(list.FindByLineName("Acme (57518)")->objectPath, "/m/1");
    // The text kept in the settings before the second modem came names both
    // now: it dials neither, and says so.
    bool ambiguous = false;
    // A null result alone could also mean that the modem is not there. The flag tells the two
    // apart, so that the user can be told to choose again.
    EXPECT_EQ(list.FindByLineName("Acme (7518)", &ambiguous), nullptr);
    EXPECT_TRUE(ambiguous);
    // A third that differs only further in.
    list.Put(Modem("/m/3", "Acme", "356938036647518"));
    // /m/3 ends in 47518 and even 647518 like /m/0, so these two need seven digits: 5647518 and
    // 6647518. /m/1 is already unique with 57518 and does not grow along with them.
    EXPECT_EQ(list.LineNames(),
        (std::vector<AnsiString> { "Acme (5647518)", "Acme (57518)", "Acme (6647518)", "Zeta (5180)" }));
    // No line shows this text now, but it is still the end of two identifiers, /m/0 and /m/3, so
    // neither may be picked.
    EXPECT_EQ(list.FindByLineName("Acme (47518)", &ambiguous), nullptr) << "two end so";
    EXPECT_TRUE(ambiguous);

    // Once the others leave, the one left shows four again; the text saved
    // while it showed more still finds it, by its identifier.
    EXPECT_TRUE(list.Remove("/m/1"));
    EXPECT_TRUE(list.Remove("/m/3"));
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Acme (7518)", "Zeta (5180)" }));
    // The saved text has five digits while the line shows four. It is matched as the end of the
    // whole identifier, and just one modem has that model and ending. The flag was left true by
    // the lookup before, so this call must also set it back to false.
    ASSERT_NE(list.FindByLineName("Acme (47518)", &ambiguous), nullptr);
    EXPECT_EQ(list.FindByLineName("Acme (47518)")->objectPath, "/m/0");
    EXPECT_FALSE(ambiguous);
    // Nine digits, more than the list showed at any point here, still find the modem as long as
    // its identifier ends in them.
    EXPECT_EQ(list.FindByLineName("Acme (035647518)")->objectPath, "/m/0");
    // The last eight digits fit, but the identifier has 80 before them and not 99: the digits
    // given must match in full.
    EXPECT_EQ(list.FindByLineName("Acme (9935647518)"), nullptr);
    EXPECT_EQ(list.FindByLineName("Acme (57518)"), nullptr) << "gone";
}

TEST(MobileModemList, IdentifiersThatEndAlikeAsFarAsShownShowOneText)
{
    // Not real identifiers (no two devices share their last 20
    // characters): the text is shown once, and the first by path takes
    // calls.
    MobileModemList list;
    // As many nines as a name may show at most. The identifiers differ only in the character in
    // front of them, so showing more digits cannot separate the two.
    const std::string tail(MobileModemIdentifierShown, '9');
    list.Put(Modem("/m/1", "Acme", "1" + tail));
    list.Put(Modem("/m/0", "Acme", "2" + tail));
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Acme (" + tail + ")" }));
    // /m/0 was put in second and is still the one found, so the choice does not depend on the
    // order of arrival.
    EXPECT_EQ(list.FindByLineName("Acme (" + tail + ")")->objectPath, "/m/0");
    EXPECT_TRUE(list.Remove("/m/0"));
    // With the other gone nothing collides any more, and four digits are enough again.
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Acme (9999)" }));
}

// Lock and failure reason default to None, so that a case names only what matters to it. The
// enumerators become plain numbers, the form in which the status holds them, and this also lets
// cases pass values that have no enumerator.
MobileModemStatus Status(MmModemState state, MmModemLock lock = MmModemLock::None,
    MmModemStateFailedReason failed = MmModemStateFailedReason::None)
{
    return { static_cast<int>(state), static_cast<unsigned>(lock), static_cast<unsigned>(failed) };
}

TEST(MobileModemReadiness, SaysWhatADialDoesWithEachState)
{
    const AnsiString name = "Acme Voice 4G (7518)";
    struct Case
    {
        MobileModemStatus status;
        ModemReadinessStep step;
        std::string message;
    };
    // A known lock is looked at before the state: a Disabled modem with a SIM PIN is refused, not
    // enabled. MmModemLock::Unknown is not a lock by itself. While Initializing it means waiting,
    // with Locked it counts as a locked SIM, and with Failed the failure reason picks the message.
    // A state without an enumerator (42) is refused as a failed modem, not waited for. Steps other
    // than Refuse carry no message.
    const Case cases[] = {
        { Status(MmModemState::Registered), ModemReadinessStep::Dial, "" },
        { Status(MmModemState::Connected), ModemReadinessStep::Dial,
            "" }, // a data connection does not stop calls
        { Status(MmModemState::Disabled), ModemReadinessStep::Enable, "" },
        { Status(MmModemState::Enabling), ModemReadinessStep::Wait, "" },
        { Status(MmModemState::Searching), ModemReadinessStep::Wait, "" },
        { Status(MmModemState::Initializing, MmModemLock::Unknown), ModemReadinessStep::Wait, "" },
        { Status(MmModemState::Locked, MmModemLock::SimPin), ModemReadinessStep::Refuse,
            SimLockedMessage(name) },
        { Status(MmModemState::Locked, MmModemLock::Unknown), ModemReadinessStep::Refuse,
            SimLockedMessage(name) },
        // The lock counts whatever the state says.
        { Status(MmModemState::Disabled, MmModemLock::SimPin), ModemReadinessStep::Refuse,
            SimLockedMessage(name) },
        { Status(MmModemState::Locked, MmModemLock::SimPuk), ModemReadinessStep::Refuse,
            SimBlockedMessage(name) },
        { Status(MmModemState::Locked, static_cast<MmModemLock>(9)), ModemReadinessStep::Refuse,
            SimBlockedMessage(name) }, // network PUK
        { Status(MmModemState::Locked, static_cast<MmModemLock>(8)), ModemReadinessStep::Refuse,
            SimLockedMessage(name) }, // network PIN
        { Status(MmModemState::Failed, MmModemLock::Unknown, MmModemStateFailedReason::SimMissing),
            ModemReadinessStep::Refuse, NoSimMessage(name) },
        { Status(MmModemState::Failed, MmModemLock::Unknown, MmModemStateFailedReason::SimError),
            ModemReadinessStep::Refuse, SimUnusableMessage(name) },
        { Status(MmModemState::Failed, MmModemLock::Unknown, MmModemStateFailedReason::Unknown),
            ModemReadinessStep::Refuse, ModemFailedMessage(name) },
        { Status(static_cast<MmModemState>(42)), ModemReadinessStep::Refuse, ModemFailedMessage(name) },
    };
    for (const Case& c : cases) {
        const ModemReadiness readiness = CheckMobileModem(c.status, name);
        EXPECT_EQ(readiness.step, c.step) << c.status.state << "/" << c.status.unlockRequired;
        EXPECT_EQ(readiness.message, c.message) << c.status.state << "/" << c.status.unlockRequired;
    }
}

TEST(MobileModemReadiness, NamesTheModemAndWhatToDo)
{
    // The name is Windows-1252 and the messages are UTF-8, so the byte E9 has to come out as C3
    // A9. Passed on unconverted, it would make the message invalid UTF-8.
    const AnsiString name = "Caf\xE9 4G (7518)";
    EXPECT_EQ(SimLockedMessage(name),
        "The SIM card of Caf\xC3\xA9 4G (7518) is locked. Unlock it with its PIN (for example with "
        "\"mmcli --sim=0 --pin=1234\", your PIN in place of 1234) and dial again.");
    // The message for a modem that has not become ready depends on how far it got: switched on but
    // without a network (Enabled, Searching), or still being switched on (Enabling). A lock keeps
    // its own message here too.
    EXPECT_EQ(MobileModemNotReadyMessage(Status(MmModemState::Searching), name), NotRegisteredMessage(name));
    EXPECT_EQ(MobileModemNotReadyMessage(Status(MmModemState::Enabled), name), NotRegisteredMessage(name));
    EXPECT_EQ(
        MobileModemNotReadyMessage(Status(MmModemState::Enabling), name), ModemStillStartingMessage(name));
    EXPECT_EQ(MobileModemNotReadyMessage(Status(MmModemState::Locked, MmModemLock::SimPin), name),
        SimLockedMessage(name));
    EXPECT_NE(NotRegisteredMessage(name).find("is not registered with a mobile network"), std::string::npos);
    // ModemManager's own words go along, quoted, without control characters.
    EXPECT_EQ(CallRefusedMessage(name, "No\nway"),
        "Caf\xC3\xA9 4G (7518) refused the call. Check the number and the modem, then dial again. "
        "(ModemManager: \"No way\")");
}

TEST(ModemManagerFailureMessage, SortsTheBussErrorNamesIntoMessages)
{
    const AnsiString name = "Acme Voice 4G (7518)";
    using R = ModemManagerRequest;
    struct Case
    {
        const char* errorName;
        R request;
        std::string message;
    };
    // NoReply is a timeout. A missing service or bus connection means ModemManager is not running,
    // and an unknown object, method or interface means the modem has gone. These three groups have
    // the same text for either request and leave out the peer's words. With other names the
    // request decides between "refused the call" and "could not be enabled", and the peer's "says
    // no" is quoted. The 25 comes back in the timeout message.
    const Case cases[] = {
        { "org.freedesktop.DBus.Error.NoReply", R::Call, ModemManagerTimeoutMessage(25) },
        { "org.freedesktop.DBus.Error.ServiceUnknown", R::Call, NoModemManagerMessage() },
        { "org.freedesktop.DBus.Error.NameHasNoOwner", R::Enable, NoModemManagerMessage() },
        { "org.freedesktop.DBus.Error.Disconnected", R::Call, NoModemManagerMessage() },
        { "org.freedesktop.DBus.Error.NoServer", R::Call, NoModemManagerMessage() },
        { "org.freedesktop.DBus.Error.UnknownObject", R::Call, ModemGoneMessage(name) },
        { "org.freedesktop.DBus.Error.UnknownMethod", R::Enable, ModemGoneMessage(name) },
        { "org.freedesktop.DBus.Error.UnknownInterface", R::Call, ModemGoneMessage(name) },
        { "org.freedesktop.ModemManager1.Error.Core.WrongState", R::Call,
            CallRefusedMessage(name, "says no") },
        { "org.freedesktop.ModemManager1.Error.Core.Failed", R::Enable,
            EnableFailedMessage(name, "says no") },
        { "org.freedesktop.DBus.Error.AccessDenied", R::Call, CallRefusedMessage(name, "says no") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModemManagerFailureMessage(c.errorName, "says no", name, c.request, 25), c.message)
            << c.errorName;
}

// A peer may send an error message of any size and content: what reaches
// the box is the peer's words, short, on one line, in its own order.
TEST(ModemManagerFailureMessage, KeepsAHostilePeersWordsShortAndInOrder)
{
    // The word in front shows that the beginning of the peer's text is what survives the cut.
    const std::string huge = "Busy " + std::string(100 * 1024, 'x');
    const std::string message
        = ModemManagerFailureMessage("org.example.Error", huge, "Acme (7518)", ModemManagerRequest::Call, 25);
    EXPECT_LT(message.size(), 400u);
    EXPECT_NE(message.find("(ModemManager: \"Busy xxx"), std::string::npos) << message;
    // The dots stand inside the closing quotation mark, so the cut is visible and the sentence
    // around it stays complete.
    EXPECT_NE(message.find("...\")"), std::string::npos) << message;

    // E2 80 AE is U+202E, which makes the text after it display from right to left, so "dlrow"
    // would read "world". The literal is split there because 'd' is a hex digit and would be taken
    // into the escape.
    const std::string forged = ModemManagerFailureMessage("org.example.Error",
        "ok\x1B[2J\r\nThe call cost 0.00\xE2\x80\xAE"
        "dlrow",
        "Acme (7518)", ModemManagerRequest::Call, 25);
    EXPECT_EQ(forged.find('\x1B'), std::string::npos);
    EXPECT_EQ(forged.find('\n'), std::string::npos);
    EXPECT_EQ(forged.find("\xE2\x80\xAE"), std::string::npos);
    // Only the escape character itself goes, its "[2J" stays as harmless text; "\r\n" becomes one
    // blank, and the letters keep the order in which they were sent.
    EXPECT_NE(forged.find("\"ok[2J The call cost 0.00dlrow\""), std::string::npos) << forged;
}

TEST(UnexpectedReplyMessage, NamesWhatCameAndWhatBelongs)
{
    // The arguments name the expected signature first, while the message gives the received one
    // first; mixing them up would blame the wrong side.
    const std::string message = UnexpectedReplyMessage("GetManagedObjects", "a{oa{sa{sv}}}", "a{ss}");
    EXPECT_NE(message.find("GetManagedObjects"), std::string::npos);
    EXPECT_NE(message.find("\"a{ss}\" where \"a{oa{sa{sv}}}\" belongs"), std::string::npos) << message;
    // An empty signature, a reply without content, is written as a word, since a pair of empty
    // quotation marks would be easy to miss.
    EXPECT_NE(UnexpectedReplyMessage("CreateCall", "o", "").find("(nothing where"), std::string::npos);
}

// One state change as ModemManager signals it: the new state and the reason given for it.
struct Report
{
    MmCallState state;
    MmCallStateReason reason;
};

// The progress after ModemManager reported these states in this order.
CallProgress Drive(const std::vector<Report>& reports)
{
    // Each case starts from a fresh progress, which is Placing: that is what remains when no
    // report counts.
    CallProgress progress;
    for (const Report& r : reports)
        ReportMobileCallState(progress, static_cast<int>(r.state), static_cast<int>(r.reason));
    return progress;
}

TEST(MobileCallState, DrivesTheProgressThroughEveryOrderModemManagerReports)
{
    using S = MmCallState;
    using R = MmCallStateReason;
    struct Case
    {
        const char* what;
        std::vector<Report> reports;
        CallState state;
        CallEnd end;
        bool answered;
    };
    // When an end comes without a reason, how far the call got decides: from Dialling it is Busy,
    // from Ringing NoAnswer, from Answered HungUpThere. A given reason such as Error or Deflected
    // is used instead. The progress only moves forward, so a late RingingOut does not undo an
    // answer, and once Ended it takes no further report. WasAnswered stays true after the end,
    // which keeps a failed conversation apart from a call that did not get through.
    const Case cases[] = {
        { "dialling", { { S::Dialing, R::OutgoingStarted } }, CallState::Dialling, CallEnd::None, false },
        { "ringing", { { S::Dialing, R::OutgoingStarted }, { S::RingingOut, R::Unknown } },
            CallState::Ringing, CallEnd::None, false },
        { "answered",
            { { S::Dialing, R::OutgoingStarted }, { S::RingingOut, R::Unknown }, { S::Active, R::Unknown } },
            CallState::Answered, CallEnd::None, true },
        { "far end hangs up (the call list lost it)",
            { { S::Dialing, R::OutgoingStarted }, { S::Active, R::Unknown }, { S::Terminated, R::Unknown } },
            CallState::Ended, CallEnd::HungUpThere, true },
        { "this side hangs up",
            { { S::Dialing, R::OutgoingStarted }, { S::Active, R::Unknown },
                { S::Terminated, R::Terminated } },
            CallState::Ended, CallEnd::HungUpThere, true },
        { "busy at the dial", { { S::Dialing, R::OutgoingStarted }, { S::Terminated, R::RefusedOrBusy } },
            CallState::Ended, CallEnd::Busy, false },
        { "rings out unanswered",
            { { S::Dialing, R::OutgoingStarted }, { S::RingingOut, R::Unknown },
                { S::Terminated, R::Unknown } },
            CallState::Ended, CallEnd::NoAnswer, false },
        { "ended while dialling, no reason given: busy",
            { { S::Dialing, R::OutgoingStarted }, { S::Terminated, R::Unknown } }, CallState::Ended,
            CallEnd::Busy, false },
        { "network error while dialling", { { S::Dialing, R::OutgoingStarted }, { S::Terminated, R::Error } },
            CallState::Ended, CallEnd::NetworkError, false },
        { "audio failed in the call",
            { { S::Dialing, R::OutgoingStarted }, { S::Active, R::Unknown },
                { S::Terminated, R::AudioSetupFailed } },
            CallState::Ended, CallEnd::NetworkError, true },
        { "deflected", { { S::Dialing, R::OutgoingStarted }, { S::Terminated, R::Deflected } },
            CallState::Ended, CallEnd::Rejected, false },
        { "answered straight from dialling (no ringing reported)",
            { { S::Dialing, R::OutgoingStarted }, { S::Active, R::OutgoingStarted } }, CallState::Answered,
            CallEnd::None, true },
        { "a late poll's ringing after the answer changes nothing",
            { { S::Dialing, R::OutgoingStarted }, { S::Active, R::Unknown }, { S::RingingOut, R::Unknown } },
            CallState::Answered, CallEnd::None, true },
        { "held and waiting change nothing",
            { { S::Dialing, R::OutgoingStarted }, { S::Active, R::Unknown }, { S::Held, R::Unknown },
                { S::Waiting, R::Unknown } },
            CallState::Answered, CallEnd::None, true },
        // Ended before ModemManager dialled (it refused the call): the
        // answer to Call.Start says why, not the state.
        { "terminated before it started", { { S::Terminated, R::Unknown } }, CallState::Placing,
            CallEnd::None, false },
        { "nothing after the end",
            { { S::Dialing, R::OutgoingStarted }, { S::Terminated, R::RefusedOrBusy },
                { S::Active, R::Unknown } },
            CallState::Ended, CallEnd::Busy, false },
        { "unknown values", { { static_cast<S>(99), R::Unknown }, { S::Unknown, R::Unknown } },
            CallState::Placing, CallEnd::None, false },
    };
    for (const Case& c : cases) {
        const CallProgress progress = Drive(c.reports);
        EXPECT_EQ(progress.State(), c.state) << c.what;
        EXPECT_EQ(progress.EndedHow(), c.end) << c.what;
        EXPECT_EQ(progress.WasAnswered(), c.answered) << c.what;
    }
}

// The course of a call from CreateCall's answer on: Start sent (the call is
// placed at once), then what ModemManager sends back, in the orders it sends
// it. Each event is a StateChanged (state, reason) or Start's answer.
struct CourseEvent
{
    enum Kind
    {
        State,
        StartOk,
        StartError,
    } kind;
    // State and reason count only for State events, errorName only for StartError. The defaults
    // let the short forms below leave out the rest.
    MmCallState state = MmCallState::Unknown;
    MmCallStateReason reason = MmCallStateReason::Unknown;
    // Not owned: the text must outlive the event, so a case may point only at literals or at
    // strings that live as long as its table.
    const char* errorName = "";
};

// Short forms to keep the tables below readable. Most state changes carry no reason, hence the
// default.
CourseEvent St(MmCallState state, MmCallStateReason reason = MmCallStateReason::Unknown)
{
    return { CourseEvent::State, state, reason };
}
CourseEvent Ok()
{
    return { CourseEvent::StartOk };
}
CourseEvent Err(const char* name)
{
    return { CourseEvent::StartError, MmCallState::Unknown, MmCallStateReason::Unknown, name };
}

TEST(MobileCallCourse, PlacesTheCallAtStartAndLetsStartsAnswerTellHowAnEndCame)
{
    using S = MmCallState;
    using R = MmCallStateReason;
    // Named strings, because the table keeps only their c_str() pointers; a temporary would be
    // gone before the loop reads it.
    const std::string busy = "org.freedesktop.ModemManager1.Error.Connection.Busy";
    const std::string noAnswer = "org.freedesktop.ModemManager1.Error.Connection.NoAnswer";
    struct Case
    {
        const char* what;
        std::vector<CourseEvent> events;
        CallState state;
        CallEnd end;
        std::string message;
    };
    // Until Start is answered, an end is held back and the call stays Dialling, because the answer
    // may know better: RefusedOrBusy followed by Connection.NoAnswer ends as NoAnswer, not Busy.
    // An error that names no outcome means NotPlaced with a message if the call had not got going.
    // If it had reached Dialing and ended, as in the timeout case, the course decides, here Busy.
    // After a successful answer, an end counts at once, and a later Start error cannot change it.
    const Case cases[] = {
        { "Start unanswered: placed, Stop can end it", {}, CallState::Dialling, CallEnd::None, "" },
        { "started and ringing", { St(S::Dialing, R::OutgoingStarted), Ok(), St(S::RingingOut) },
            CallState::Ringing, CallEnd::None, "" },
        { "ringing before Start is answered", { St(S::Dialing, R::OutgoingStarted), St(S::RingingOut) },
            CallState::Ringing, CallEnd::None, "" },
        { "answered, then hung up there",
            { St(S::Dialing, R::OutgoingStarted), Ok(), St(S::Active), St(S::Terminated, R::Terminated) },
            CallState::Ended, CallEnd::HungUpThere, "" },
        // The modem answered the dial itself with BUSY or NO ANSWER:
        // ModemManager ends the call "refused or busy" first, then fails
        // Start with the modem's own word.
        { "the dial's own NO ANSWER",
            { St(S::Dialing, R::OutgoingStarted), St(S::Terminated, R::RefusedOrBusy),
                Err(noAnswer.c_str()) },
            CallState::Ended, CallEnd::NoAnswer, "" },
        { "the dial's own BUSY",
            { St(S::Dialing, R::OutgoingStarted), St(S::Terminated, R::RefusedOrBusy), Err(busy.c_str()) },
            CallState::Ended, CallEnd::Busy, "" },
        { "the dial's own NO CARRIER",
            { St(S::Terminated, R::RefusedOrBusy),
                Err("org.freedesktop.ModemManager1.Error.Connection.NoCarrier") },
            CallState::Ended, CallEnd::Rejected, "" },
        { "the end waits for Start's answer", { St(S::Dialing), St(S::Terminated, R::RefusedOrBusy) },
            CallState::Dialling, CallEnd::None, "" },
        // ModemManager refused to start the call: it says so, and why.
        { "refused to start",
            { St(S::Terminated, R::Unknown), Err("org.freedesktop.ModemManager1.Error.Core.Unsupported") },
            CallState::Ended, CallEnd::NotPlaced, CallRefusedMessage("Acme (7518)", "no") },
        { "Start failed outright", { Err("org.freedesktop.ModemManager1.Error.Core.Failed") },
            CallState::Ended, CallEnd::NotPlaced, CallRefusedMessage("Acme (7518)", "no") },
        { "Start timed out", { Err("org.freedesktop.DBus.Error.NoReply") }, CallState::Ended,
            CallEnd::NotPlaced, ModemManagerTimeoutMessage(100) },
        { "ended, then Start timed out: the course tells",
            { St(S::Dialing), St(S::Terminated, R::Unknown), Err("org.freedesktop.DBus.Error.NoReply") },
            CallState::Ended, CallEnd::Busy, "" },
        // Start answered at once (the usual modem): the outcome comes
        // unsolicited (BUSY, NO ANSWER), which ModemManager reports without a
        // reason: the course tells what it can.
        { "never rang, then ended: busy", { St(S::Dialing), Ok(), St(S::Terminated) }, CallState::Ended,
            CallEnd::Busy, "" },
        { "rang, then ended: no answer, or turned down",
            { St(S::Dialing), Ok(), St(S::RingingOut), St(S::Terminated) }, CallState::Ended,
            CallEnd::NoAnswer, RangUnansweredMessage() },
        { "a late Start error changes nothing",
            { St(S::Dialing), Ok(), St(S::Terminated, R::RefusedOrBusy), Err(noAnswer.c_str()) },
            CallState::Ended, CallEnd::Busy, "" },
        { "states after the end change nothing", { Ok(), St(S::Terminated, R::RefusedOrBusy), St(S::Active) },
            CallState::Ended, CallEnd::Busy, "" },
    };
    for (const Case& c : cases) {
        // The course writes its results into this progress, which is declared first so that it
        // outlives the course.
        CallProgress progress;
        MobileCallCourse course(progress, "Acme (7518)");
        // Must come before the events: it moves the call to Dialling, as the case without events
        // shows, so that the call can be stopped before Start is answered.
        course.Started();
        for (const CourseEvent& e : c.events) {
            // StartAnswered takes an empty error name as success. The "no" is the peer's text that
            // CallRefusedMessage quotes in the expected messages, and 100 is the value expected
            // back in the timeout message.
            if (e.kind == CourseEvent::State)
                course.StateChanged(static_cast<int>(e.state), static_cast<int>(e.reason));
            else
                course.StartAnswered(e.kind == CourseEvent::StartOk ? "" : e.errorName, "no", 100);
        }
        EXPECT_EQ(progress.State(), c.state) << c.what;
        EXPECT_EQ(progress.EndedHow(), c.end) << c.what;
        EXPECT_EQ(progress.Message(), c.message) << c.what;
        // The one case here that is answered ends with HungUpThere. Anywhere else a set flag would
        // mean that a state was taken which should not count, such as the Active that comes after
        // the end.
        EXPECT_FALSE(progress.WasAnswered() && c.end != CallEnd::HungUpThere) << c.what;
    }
}

TEST(MobileCallState, StartErrorsNameTheOutcome)
{
    struct Case
    {
        const char* errorName;
        CallEnd end;
    };
    // None means that the error does not tell how the call ended; MobileCallCourse then goes by
    // the states it saw, or reports the call as not placed. Among the Connection errors, Unknown
    // is such a one, just like the Core errors, a timeout and the empty name of a successful
    // answer.
    const Case cases[] = {
        { "org.freedesktop.ModemManager1.Error.Connection.Busy", CallEnd::Busy },
        { "org.freedesktop.ModemManager1.Error.Connection.NoAnswer", CallEnd::NoAnswer },
        { "org.freedesktop.ModemManager1.Error.Connection.NoCarrier", CallEnd::Rejected },
        { "org.freedesktop.ModemManager1.Error.Connection.NoDialtone", CallEnd::NetworkError },
        { "org.freedesktop.ModemManager1.Error.Connection.Unknown", CallEnd::None },
        { "org.freedesktop.ModemManager1.Error.Core.WrongState", CallEnd::None },
        { "org.freedesktop.DBus.Error.NoReply", CallEnd::None },
        { "", CallEnd::None },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MobileCallEndOfStartError(c.errorName), c.end) << c.errorName;
}

} // namespace

namespace {

TEST(MobileModemLineName, IsToldFromOtherPortTexts)
{
    struct Case
    {
        AnsiString text;
        bool looksLike;
    };
    // Judged by the text alone, without a list of modems: a model, a blank, and at the end a
    // bracket with one to MobileModemIdentifierShown characters. The two cases built with that
    // constant sit on either side of the upper limit, and "Acme (75)8)" shows that a closing
    // bracket inside the identifier is not accepted.
    const Case cases[] = {
        { "Acme Voice 4G (7518)", true },
        { "EM7455 (518)", true },
        { "M (1)", true },
        { "COM3", false },
        { "Phone app", false },
        { "Acme Voice 4G", false }, // no identifier: only a listed modem has that text
        { "Acme (75181)", true }, // five characters: two modems ending in 5181
        { "Acme (" + std::string(MobileModemIdentifierShown, '1') + ")", true },
        { "Acme (" + std::string(MobileModemIdentifierShown + 1, '1') + ")", false },
        { "Acme ()", false },
        { " (7518)", false }, // no model
        { "Acme(7518)", false },
        { "Acme (75)8)", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeMobileModemLineName(c.text), c.looksLike) << c.text;
    // What MobileModemLineName makes from a model and an identifier must be recognised here, or a
    // saved modem line would be taken for another kind of port.
    EXPECT_TRUE(LooksLikeMobileModemLineName(MobileModemLineName("Acme Voice 4G", "356938035647518")));
}

} // namespace
