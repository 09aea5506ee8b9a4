/*
 * Checks how the dialer turns what ModemManager reports about modems and calls into its own terms.
 * A modem becomes a line name, the list finds it again by that name, its status decides what a
 * dial does first, and the reported call states drive a CallProgress to its end. Modem(), Status()
 * and Drive() build the inputs and no test opens a bus connection, so values outside the enums can
 * be tried too.
 */
#include "dialer/MobileModem.h"
#include "dialer/MobileModemList.h"
#include "dialer/MobileModemReadiness.h"
#include "dialer/ModemManagerCallState.h"
#include "dialer/ModemManagerMessages.h"
#include "dialer/ModemManagerTypes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tellaro;

namespace {

MobileModem Modem(std::string path, std::string model, std::string id, std::vector<std::string> ports = {})
{
    MobileModem modem;
    modem.objectPath = std::move(path);
    modem.model = std::move(model);
    modem.equipmentIdentifier = std::move(id);
    modem.ports = std::move(ports);
    // Several tests pass no ports, and front() on an empty vector is undefined behaviour.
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
    // Blanks go before the last four characters are taken: " 867518 " cut first would leave "518 "
    // and not 7518. A carriage return and a line feed become one blank each, hence the two between
    // Acme and Voice. Some literals are split after a hex escape because the digits that follow
    // would otherwise be read as part of it.
    const Case cases[] = {
        { "Acme Voice 4G", "356938035643518", "Acme Voice 4G (3518)" },
        { "  Acme Voice 4G  ", " 867518 ", "Acme Voice 4G (7518)" }, // blanks around either are not shown
        { "EM7455", "518", "EM7455 (518)" }, // shorter than four: all of it
        { "EM7455", "", "EM7455" }, // no identifier: no brackets
        { "", "356938035643518", "Mobile modem (3518)" },
        { "Acme\r\nVoice", "1234", "Acme  Voice (1234)" }, // a line break would split settings.dat's line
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

// The result goes into the modem's dial command, so one character that cannot be dialled refuses
// the whole number and is not just dropped.
TEST(MobileModemDialString, KeepsWhatAModemDialsAndRefusesTheRest)
{
    struct Case
    {
        AnsiString number;
        std::string dialled; // empty: refused
    };
    // Separators are dropped but not what they enclose: "+44 (0)20 7946-0958" loses its blanks,
    // brackets and hyphen and keeps the 0, giving +4402079460958. Separators alone leave nothing,
    // which counts as refused.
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
    // ttyUSB2 becomes the primary port, so the match on ttyUSB0 below shows that the other ports
    // count as well.
    const MobileModem modem = Modem("/m/0", "Acme", "1", { "ttyUSB2", "ttyUSB0", "cdc-wdm0" });
    EXPECT_TRUE(MobileModemHoldsDevice(modem, "/dev/ttyUSB2"));
    EXPECT_TRUE(MobileModemHoldsDevice(modem, "/dev/ttyUSB0"));
    EXPECT_FALSE(MobileModemHoldsDevice(modem, "/dev/ttyUSB1"));
    // The whole port name has to match; being the beginning of one is not enough.
    EXPECT_FALSE(MobileModemHoldsDevice(modem, "/dev/ttyUSB"));
    EXPECT_FALSE(MobileModemHoldsDevice(modem, "/tmp/ttyUSB2")); // not a device
    EXPECT_FALSE(MobileModemHoldsDevice(modem, "/dev/"));
    // With no ports at all, the empty rest after "/dev/" must still not match, not even against a
    // primary port that was never set.
    EXPECT_FALSE(MobileModemHoldsDevice(Modem("/m/1", "Acme", "1"), "/dev/"));
}

TEST(MobileModemList, FollowsModemsAndFindsThemAgainByIdentifier)
{
    MobileModemList list;
    list.Put(Modem("/org/freedesktop/ModemManager1/Modem/0", "Zeta 5G", "000000000001111", { "ttyUSB2" }));
    list.Put(
        Modem("/org/freedesktop/ModemManager1/Modem/1", "Acme Voice 4G", "356938035647518", { "ttyACM0" }));
    // Zeta was put first but Acme is listed first: the order does not follow the calls to Put.
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Acme Voice 4G (7518)", "Zeta 5G (1111)" }));
    // ASSERT rather than EXPECT, since the next check dereferences the pointer.
    ASSERT_NE(list.FindByLineName("Acme Voice 4G (7518)"), nullptr);
    EXPECT_EQ(
        list.FindByLineName("Acme Voice 4G (7518)")->objectPath, "/org/freedesktop/ModemManager1/Modem/1");
    EXPECT_EQ(list.FindByLineName("acme voice 4g (7518)"), nullptr);
    EXPECT_EQ(list.LineHoldingDevice("/dev/ttyACM0"), "Acme Voice 4G (7518)");
    EXPECT_EQ(list.LineHoldingDevice("/dev/ttyS0"), "");

    // Replugged: a new object path before the bus said the old one left.
    // The same device is one item, found by the text settings.dat keeps.
    list.Put(
        Modem("/org/freedesktop/ModemManager1/Modem/7", "Acme Voice 4G", "356938035647518", { "ttyACM1" }));
    // Three calls to Put leave two names, because the third carries the identifier of the second
    // and takes its place, ports included.
    EXPECT_EQ(list.LineNames().size(), 2u);
    ASSERT_NE(list.FindByLineName("Acme Voice 4G (7518)"), nullptr);
    EXPECT_EQ(
        list.FindByLineName("Acme Voice 4G (7518)")->objectPath, "/org/freedesktop/ModemManager1/Modem/7");
    EXPECT_EQ(list.FindByEquipmentIdentifier("356938035647518")->objectPath,
        "/org/freedesktop/ModemManager1/Modem/7");
    EXPECT_EQ(list.FindByEquipmentIdentifier(""), nullptr);
    EXPECT_EQ(list.LineHoldingDevice("/dev/ttyACM0"), "");

    // The old path leaving late removes nothing.
    EXPECT_FALSE(list.Remove("/org/freedesktop/ModemManager1/Modem/1"));
    // Remove goes by the current object path and returns whether a modem was listed under it.
    EXPECT_TRUE(list.Remove("/org/freedesktop/ModemManager1/Modem/7"));
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Zeta 5G (1111)" }));
    EXPECT_EQ(list.FindByLineName("Acme Voice 4G (7518)"), nullptr);
}

TEST(MobileModemList, TwoModemsWithOneTextShowItOnce)
{
    MobileModemList list;
    // The identifiers differ, so these are two devices, yet both end in 7518 and give the same
    // line name.
    list.Put(Modem("/m/0", "Acme", "111117518"));
    list.Put(Modem("/m/1", "Acme", "222227518"));
    EXPECT_EQ(list.LineNames(), (std::vector<AnsiString> { "Acme (7518)" }));
    EXPECT_EQ(list.FindByLineName("Acme (7518)")->objectPath, "/m/0");
}

// Turns the enums into the plain numbers a MobileModemStatus is built from, so that tests can also
// pass values the enums do not name. Lock and failure reason default to None, the case of a modem
// with nothing in its way.
MobileModemStatus Status(MmModemState state, MmModemLock lock = MmModemLock::None,
    MmModemStateFailedReason failed = MmModemStateFailedReason::None)
{
    // The order must follow MobileModemStatus: state, required unlock, failure reason. The last
    // two are both unsigned, so swapping them would still compile.
    return { static_cast<int>(state), static_cast<unsigned>(lock), static_cast<unsigned>(failed) };
}

TEST(MobileModemReadiness, SaysWhatADialDoesWithEachState)
{
    const AnsiString name = "Acme Voice 4G (7518)";
    struct Case
    {
        MobileModemStatus status;
        ModemReadinessStep step;
        // Empty unless the step is Refuse; a dial that goes ahead, enables the modem or waits has
        // nothing to tell the user yet.
        std::string message;
    };
    // An Unknown lock refuses a modem that is Locked, but one still Initializing waits, and a
    // Failed one is judged by its failure reason. A PIN lock gives the locked message and a PUK
    // lock the blocked one, for the network's locks 8 and 9 as for those of the SIM. State 42 is
    // refused as a failure, so a dial does not wait on a state it cannot interpret.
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
    // The name comes in as Windows-1252 and the messages go out as UTF-8, so the byte E9 here
    // turns into C3 A9 in the texts below.
    const AnsiString name = "Caf\xE9 4G (7518)";
    EXPECT_EQ(SimLockedMessage(name),
        "The SIM card of Caf\xC3\xA9 4G (7518) is locked. Unlock it with its PIN (for example with "
        "\"mmcli --sim=0 --pin=1234\", your PIN in place of 1234) and dial again.");
    // CheckMobileModem answers Searching and Enabling with Wait and no message; this function has
    // a text for them. A searching or enabled modem lacks a network, an enabling one is still
    // starting, and a lock gives the same message as a refused dial.
    EXPECT_EQ(MobileModemNotReadyMessage(Status(MmModemState::Searching), name), NotRegisteredMessage(name));
    EXPECT_EQ(MobileModemNotReadyMessage(Status(MmModemState::Enabled), name), NotRegisteredMessage(name));
    EXPECT_EQ(
        MobileModemNotReadyMessage(Status(MmModemState::Enabling), name), ModemStillStartingMessage(name));
    EXPECT_EQ(MobileModemNotReadyMessage(Status(MmModemState::Locked, MmModemLock::SimPin), name),
        SimLockedMessage(name));
    EXPECT_NE(NotRegisteredMessage(name).find("is not registered with a mobile network"), std::string::npos);
    // ModemManager's own words go along, without control characters.
    EXPECT_EQ(CallRefusedMessage(name, "No\nway"),
        "Caf\xC3\xA9 4G (7518) refused the call. Check the number and the modem, then dial again. "
        "(ModemManager: No way)");
}

struct Report
{
    MmCallState state;
    MmCallStateReason reason;
};

// The progress after ModemManager reported these states in this order.
CallProgress Drive(const std::vector<Report>& reports)
{
    // Each row needs a fresh progress, since an answer or an end sticks once reached. It begins as
    // Placing, as the rows that change nothing show.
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
        // Kept apart from the state, because an ended call must still tell whether it was
        // answered: the call with failed audio ends as NetworkError with this still true.
        bool answered;
    };
    // Terminated with an Unknown reason is read from how far the call got: after Active the far
    // end hung up, after RingingOut nobody answered, after Dialing alone the number was busy, and
    // before Dialing nothing changes. While dialling, a reason that says more, such as Deflected
    // or Error, decides the end. Progress does not go back: RingingOut after Active keeps the
    // answer, and Active after Terminated does not revive the call.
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

TEST(MobileCallState, StartErrorsNameTheOutcome)
{
    struct Case
    {
        const char* errorName;
        CallEnd end;
    };
    // The whole name decides, not its prefix: Connection.Unknown shares the prefix of the four
    // names above it and still gives None, which means that the error does not say how the call
    // ended.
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
    // The form alone is judged: a model, a blank, then one to four characters in brackets at the
    // end. In "Acme (75)8)" the outer brackets hold 75)8, an allowed length of four, so it is the
    // inner bracket that rules it out.
    const Case cases[] = {
        { "Acme Voice 4G (7518)", true },
        { "EM7455 (518)", true },
        { "M (1)", true },
        { "COM3", false },
        { "Phone app", false },
        { "Acme Voice 4G", false }, // no identifier: only a listed modem has that text
        { "Acme (75181)", false }, // five characters
        { "Acme ()", false },
        { " (7518)", false }, // no model
        { "Acme(7518)", false },
        { "Acme (75)8)", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeMobileModemLineName(c.text), c.looksLike) << c.text;
    // Ties the two functions together: a change to how the name is built must be matched by how it
    // is recognised.
    EXPECT_TRUE(LooksLikeMobileModemLineName(MobileModemLineName("Acme Voice 4G", "356938035647518")));
}

} // namespace
