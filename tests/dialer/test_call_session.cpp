#include "core/Errors.h"
#include "dialer/CallSession.h"
#include "dialer/DialerMessages.h"
#include "dialer/PhoneAppMessages.h"
#include "support/FakeCallLineSource.h"
#include "support/FakeCallOptions.h"
#include "support/FakeClock.h"
#include "support/FakeDialerLayers.h"
#include "support/FakeMessageBoxes.h"
#include "support/FakeTimeZone.h"
#include "support/FaultyFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tellaro;
using namespace std::chrono_literals;
using tellaro::test::FakeCallLine;
using tellaro::test::FakeCallLineSource;
using tellaro::test::FakeCallOptions;
using tellaro::test::FakeClock;
using tellaro::test::FakeMessageBoxes;
using tellaro::test::FakeSerialPortOpener;
using tellaro::test::FakeTelephony;
using tellaro::test::FakeTimeZone;
using tellaro::test::FaultyFiles;
using tellaro::test::TempFolder;

namespace {

constexpr const char* Sip = "SIP (baresip)";

std::string Count(const CallView& view)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", view.hrs, view.mins, view.secs);
    return text;
}

// What the windows are told, as the changes from one view to the next, in a
// fixed order (the windows switched, the status bar, Dial, Start Timer, the
// count running, the count shown in the call window, its caption), with the
// boxes shown and the records handed, all in one list.
class Recorder : public ICallSessionObserver
{
public:
    explicit Recorder(std::vector<std::string>& events)
        : m_events(events)
    { }

    void ShowCall(const CallView& view) override
    {
        if (view.callWindow != m_last.callWindow)
            m_events.push_back(view.callWindow ? "call window" : "main window");
        if (view.status != m_last.status)
            m_events.push_back("status " + (view.status.empty() ? std::string("-") : view.status));
        if (view.dialEnabled != m_last.dialEnabled)
            m_events.push_back(view.dialEnabled ? "Dial on" : "Dial off");
        if (view.startEnabled != m_last.startEnabled)
            m_events.push_back(view.startEnabled ? "Start on" : "Start off");
        if (view.counting != m_last.counting)
            m_events.push_back(view.counting ? "counting" : "stopped");
        if (view.callWindow && !quietCount && Count(view) != Count(m_last))
            m_events.push_back("count " + Count(view));
        if (view.caption != m_last.caption)
            m_events.push_back("caption " + view.caption);
        m_last = view;
    }

    void CallEnded(const CallRecord& record) override
    {
        std::ostringstream text;
        text << "record " << CallOutcomeText(record.outcome) << " " << record.seconds << " s";
        if (record.logged)
            text << " logged";
        m_events.push_back(text.str());
        records.push_back(record);
    }

    const CallView& Last() const { return m_last; }

    bool quietCount = false; // while ticks are played by the dozen
    std::vector<CallRecord> records;

private:
    std::vector<std::string>& m_events;
    CallView m_last;
};

// A session as the program makes it, on fakes: a program folder with its
// call log, rates of 6 a minute with no minimum (and no tariff file unless
// the test writes one), the main window's boxes (carrier off, port "COM3"),
// a modem and a phone app that record what they are given, and a SIP line
// whose progress the test plays. The clock is a weekday afternoon in
// Central Europe, the steady clock moved by the test.
class SessionWorld
{
public:
    SessionWorld()
    {
        data.DayRate = data.EveningRate = data.WeekendRate = data.MobileRate = "6";
        data.MinimumCharge = "0";
        data.StartDate = "12/15/26";
        options.carrierChecked = false;
        boxes.onShow = [this](const FakeMessageBoxes::Shown& box) { events.push_back("box " + box.text); };
        sipLine = &sip.Add(Sip);
        session.AddObserver(&recorder);
    }

    CallSession::Services Services()
    {
        CallSession::Services services;
        services.programFolder = folder.Path();
        services.data = &data;
        services.boxes = &boxes;
        services.clock = &clock;
        services.regional = &regional;
        services.tariffs = &tariffs;
        services.timeZone = &zone;
        services.options = &options;
        services.lineSources = { &sip };
        services.ports = &ports;
        services.telephony = &telephony;
        // The general error handling, as the windows give it.
        services.runStep = [this](const std::function<void()>& step) {
            try {
                step();
                return true;
            } catch (const std::exception& e) {
                boxes.ShowError(WithFullStop(e.what()));
                return false;
            }
        };
        return services;
    }

    // Plays one step of a story: the user's ("dial", "start", "tick",
    // "tick 14", "stop", "close", "program ends"), time passing ("wait 0.2"
    // seconds), or the SIP line's ("dialling", "ringing", "answered", "busy",
    // "no answer", "hung up there", "hung up here", "line gone",
    // "not placed", each with ": message" for the line's words).
    void Play(const std::string& step)
    {
        std::string what = step;
        std::string message;
        if (const auto colon = step.find(": "); colon != std::string::npos) {
            what = step.substr(0, colon);
            message = step.substr(colon + 2);
        }
        if (what == "dial")
            session.Dial("Alice", "555");
        else if (what == "start")
            session.StartTimer();
        else if (what.rfind("tick", 0) == 0) {
            const int times = what == "tick" ? 1 : std::stoi(what.substr(5));
            recorder.quietCount = times > 1;
            for (int i = 0; i < times; ++i) {
                clock.Advance(1s);
                session.Tick();
            }
            if (recorder.quietCount)
                events.push_back("count " + Count(recorder.Last()));
            recorder.quietCount = false;
        } else if (what.rfind("wait ", 0) == 0)
            clock.Advance(std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::duration<double>(std::stod(what.substr(5)))));
        else if (what == "stop")
            session.Stop();
        else if (what == "close")
            session.CallWindowClosed();
        else if (what == "program ends")
            session.ProgramEnds();
        else if (what == "dialling")
            sipLine->Dialling();
        else if (what == "ringing")
            sipLine->Ringing();
        else if (what == "answered")
            sipLine->Answered();
        else if (what == "busy")
            sipLine->Ended(CallEnd::Busy, message);
        else if (what == "no answer")
            sipLine->Ended(CallEnd::NoAnswer, message);
        else if (what == "hung up there")
            sipLine->Ended(CallEnd::HungUpThere, message);
        else if (what == "hung up here")
            sipLine->Ended(CallEnd::HungUpHere, message);
        else if (what == "line gone")
            sipLine->Ended(CallEnd::LineGone, message);
        else if (what == "not placed")
            sipLine->NotPlaced(message);
        else
            FAIL() << "no such step: " << step;
    }

    std::string LogLines() const
    {
        const std::string log = folder.Exists("Log.txt") ? folder.Read("Log.txt") : std::string();
        const std::string header = "Number,Name,Cost,Date\r\n";
        return log.rfind(header, 0) == 0 ? log.substr(header.size()) : log;
    }

    TempFolder folder;
    TCallData data;
    std::vector<std::string> events;
    FakeMessageBoxes boxes;
    FakeClock clock;
    FakeTimeZone zone;
    TariffFiles tariffs { folder.Path() };
    RegionalSettings regional;
    FakeCallOptions options;
    std::vector<std::string> portEvents;
    FakeSerialPortOpener ports { portEvents };
    FakeTelephony telephony;
    FakeCallLineSource sip;
    FakeCallLine* sipLine = nullptr;
    Recorder recorder { events };
    CallSession session { Services() };
};

struct Story
{
    const char* what;
    const char* port;
    std::function<void(SessionWorld&)> setUp; // may be empty
    std::vector<std::string> steps;
    std::vector<std::string> effects;
    CallSessionState state;
    std::string logged; // the log's lines after the header
};

const std::string PickUp = std::string("box ") + DialerPickUpText(dlEnglish);
const std::string Calling = "caption Alice (555) - Calling";
const std::string Ringing = "caption Alice (555) - Ringing";
const std::string Connected = "caption Alice (555) - Connected";

void PortDoesNotOpen(SessionWorld& t)
{
    t.ports.opens = false;
}

void LineConfirmsLater(SessionWorld& t)
{
    t.sipLine->confirmsHangUp = false;
}

// Every line a call can be on, from Dial to the log line: the states the
// session goes through and what the windows are told, the boxes and the
// record. (The COM modem and "Phone app" are dialled through fake ports and
// a fake phone app; the SIP line is played by the test.)
TEST(CallSession, EventSequences)
{
    const std::string endedHungUp = "caption Alice (555) - Ended: Hung up";
    const Story stories[] = {
        { "COM: the handset picked up, 3 s counted by ticks", "COM3", {}, { "dial", "tick", "tick", "stop" },
            { PickUp, "call window", "status Dialing... 555", "Start off", "counting", "count 0:00:01",
                "count 0:00:02", "count 0:00:03", "stopped", "box The Call Cost 0.003", "main window",
                "status -", "record answered 3 s logged" },
            CallSessionState::Done, "555,Alice,0.003,12/15/26\r\n" },
        { "COM: the port does not open; the stopwatch never started is logged", "COM3", PortDoesNotOpen,
            { "dial", "tick", "stop" },
            { "box Unable to open COM3", "call window", "status Dialing... 555", "box The Call Cost 0.000",
                "main window", "status -", "record failed 0 s logged" },
            CallSessionState::Done, "555,Alice,0.000,12/15/26\r\n" },
        { "COM: the port does not open; the user times the call", "COM3", PortDoesNotOpen,
            { "dial", "start", "tick", "tick", "close" },
            { "box Unable to open COM3", "call window", "status Dialing... 555", "Start off", "counting",
                "count 0:00:01", "count 0:00:02", "count 0:00:03", "stopped", "box The Call Cost 0.003",
                "main window", "status -", "record answered 3 s logged" },
            CallSessionState::Done, "555,Alice,0.003,12/15/26\r\n" },
        { "Phone app: handed over, started, 2 s", "Phone app", {}, { "dial", "start", "tick", "stop" },
            { "call window", "status Dialing... 555", "Start off", "counting", "count 0:00:01",
                "count 0:00:02", "stopped", "box The Call Cost 0.002", "main window", "status -",
                "record answered 2 s logged" },
            CallSessionState::Done, "555,Alice,0.002,12/15/26\r\n" },
        { "Phone app: stopped before Start Timer: nothing counted, nothing logged", "Phone app", {},
            { "dial", "tick", "stop" },
            { "call window", "status Dialing... 555", "box " + std::string(CallSession::NotCountedMessage),
                "main window", "status -", "record cancelled 0 s" },
            CallSessionState::Unanswered, "" },
        { "Phone app: none takes the call", "Phone app", [](SessionWorld& t) { t.telephony.reply = -2; },
            { "dial", "stop" }, { "record failed 0 s", "box " + PhoneAppRefusalText("TapiNotAvailable") },
            CallSessionState::Unanswered, "" },
        { "SIP: answered, 15.0 s to the far end's hang-up is 15 s", Sip, {},
            { "dial", "dialling", "ringing", "answered", "tick 14", "wait 1", "hung up there" },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, Ringing,
                "counting", "count 0:00:01", Connected, "count 0:00:15", "stopped", endedHungUp,
                "box The Call Cost 0.015", "main window", "status -", "record answered 15 s logged" },
            CallSessionState::Done, "555,Alice,0.015,12/15/26\r\n" },
        { "SIP: 15.2 s is 16 s", Sip, {}, { "dial", "answered", "tick 15", "wait 0.2", "hung up there" },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, "counting",
                "count 0:00:01", Connected, "count 0:00:16", "stopped", endedHungUp,
                "box The Call Cost 0.016", "main window", "status -", "record answered 16 s logged" },
            CallSessionState::Done, "555,Alice,0.016,12/15/26\r\n" },
        { "SIP: Stop counts to the press, whenever the line confirms", Sip, LineConfirmsLater,
            { "dial", "answered", "tick 3", "wait 0.5", "stop", "wait 5", "hung up here" },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, "counting",
                "count 0:00:01", Connected, "count 0:00:04", "stopped", "caption Alice (555) - Hanging up",
                endedHungUp, "box The Call Cost 0.004", "main window", "status -",
                "record answered 4 s logged" },
            CallSessionState::Done, "555,Alice,0.004,12/15/26\r\n" },
        { "SIP: the line's warning about the end comes after the cost", Sip, {},
            { "dial", "answered", "tick 2",
                "line gone: baresip did not answer the hangup command: the call may still be up in "
                "baresip." },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, "counting",
                "count 0:00:01", Connected, "count 0:00:03", "stopped", "count 0:00:02",
                "caption Alice (555) - Ended: Line gone", "box The Call Cost 0.002", "main window",
                "status -", "record answered 2 s logged",
                "box baresip did not answer the hangup command: the call may still be up in baresip." },
            CallSessionState::Done, "555,Alice,0.002,12/15/26\r\n" },
        { "SIP: busy", Sip, {}, { "dial", "dialling", "ringing", "busy" },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, Ringing,
                "main window", "status -", "caption Alice (555) - Ended: Busy", "record busy 0 s",
                "box Busy" },
            CallSessionState::Unanswered, "" },
        { "SIP: the far end ends it unanswered, in its own words", Sip, {},
            { "dial", "ringing", "no answer: No answer (408 Request Timeout)" },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, Ringing,
                "main window", "status -", "caption Alice (555) - Ended: No answer", "record no answer 0 s",
                "box No answer (408 Request Timeout)" },
            CallSessionState::Unanswered, "" },
        { "SIP: the user hangs up while it rings: nothing said", Sip, {}, { "dial", "ringing", "stop" },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, Ringing,
                "caption Alice (555) - Hanging up", "main window", "status -", endedHungUp,
                "record cancelled 0 s" },
            CallSessionState::Unanswered, "" },
        { "SIP: hung up while it rings, and the line warns", Sip, LineConfirmsLater,
            { "dial", "ringing", "stop", "hung up here: the call may still be up in baresip." },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, Ringing,
                "caption Alice (555) - Hanging up", "main window", "status -", endedHungUp,
                "record cancelled 0 s", "box the call may still be up in baresip." },
            CallSessionState::Unanswered, "" },
        { "SIP: the answer crosses the hang-up: logged, not counted", Sip, LineConfirmsLater,
            { "dial", "ringing", "stop", "answered", "tick", "hung up here" },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, Ringing,
                "caption Alice (555) - Hanging up", endedHungUp, "box The Call Cost 0.000", "main window",
                "status -", "record answered 0 s logged" },
            CallSessionState::Done, "555,Alice,0.000,12/15/26\r\n" },
        { "SIP: not placed: the main window never leaves", Sip, {}, { "dial", "not placed: No SIM card" },
            { "status Dialing... 555", "Dial off", "status -", "Dial on",
                "caption Alice (555) - Ended: Not placed", "record failed 0 s", "box No SIM card" },
            CallSessionState::Unanswered, "" },
        { "SIP: busy before the line said the call started: the call window never shows", Sip, {},
            { "dial", "busy", "stop" },
            { "status Dialing... 555", "Dial off", "status -", "Dial on", "caption Alice (555) - Ended: Busy",
                "record busy 0 s", "box Busy" },
            CallSessionState::Unanswered, "" },
        { "SIP: a second Dial while the line places the call does nothing", Sip, {}, { "dial", "dial" },
            { "status Dialing... 555", "Dial off" }, CallSessionState::Placing, "" },
        { "SIP: the program ends during the call: hung up, not logged, recorded as answered to the end", Sip,
            {}, { "dial", "answered", "tick", "wait 0.5", "program ends", "hung up there" },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, "counting",
                "count 0:00:01", Connected, "count 0:00:02", "main window", "status -", "stopped",
                "record answered 2 s" },
            CallSessionState::Abandoned, "" },
        { "SIP: the program ends while it rings: recorded as cancelled", Sip, {},
            { "dial", "ringing", "program ends", "hung up here" },
            { "status Dialing... 555", "Dial off", "call window", "Dial on", "Start off", Calling, Ringing,
                "main window", "status -", "record cancelled 0 s" },
            CallSessionState::Abandoned, "" },
        { "COM: the program ends during the count: recorded as answered, the count's length", "COM3", {},
            { "dial", "tick", "tick", "program ends" },
            { PickUp, "call window", "status Dialing... 555", "Start off", "counting", "count 0:00:01",
                "count 0:00:02", "count 0:00:03", "main window", "status -", "stopped",
                "record answered 3 s" },
            CallSessionState::Abandoned, "" },
        { "COM: the close box gives up a finish that failed: recorded, not logged", "COM3",
            [](SessionWorld& t) { t.data.MinimumCharge = "ten"; }, { "dial", "tick", "close" },
            { PickUp, "call window", "status Dialing... 555", "Start off", "counting", "count 0:00:01",
                "count 0:00:02", "stopped", "box 'ten' is not a valid floating point value.", "main window",
                "status -", "record answered 2 s" },
            CallSessionState::Done, "" },
        { "refused: a port that is none", "COM9", {}, { "dial", "stop" },
            { "box Com Port Not Set Correctly" }, CallSessionState::Refused, "" },
        { "refused: no rate", "COM3", [](SessionWorld& t) { t.data.DayRate = "0"; }, { "dial" },
            { "box Phone Rate Not Specified, Please Report Error" }, CallSessionState::Refused, "" },
        { "refused: a rate that is not a number", "COM3", [](SessionWorld& t) { t.data.DayRate = "six"; },
            { "dial" }, { "box 'six' is not a valid floating point value." }, CallSessionState::Refused, "" },
    };
    for (const Story& story : stories) {
        SCOPED_TRACE(story.what);
        SessionWorld t;
        t.options.portText = story.port;
        if (story.setUp)
            story.setUp(t);
        for (const std::string& step : story.steps)
            t.Play(step);
        EXPECT_EQ(t.events, story.effects);
        EXPECT_EQ(t.session.State(), story.state);
        EXPECT_EQ(t.LogLines(), story.logged);
        if (!t.session.CallGoing()) {
            EXPECT_FALSE(t.session.View().callWindow);
        }
    }
}

// What a journal gets of each call: when it began (the answer, the count's
// start, or the press of Dial for a call never answered) with its UTC
// offset, the length billed, who was called on which line and carrier, how
// it ended.
TEST(CallSession, EachCallEndsWithItsRecord)
{
    SessionWorld t;
    t.options.carrierChecked = true;
    t.options.carrierCaption = "Cheap&Call";
    t.data.CarrierPrefix = "9090";
    t.options.portText = Sip;
    t.clock.now = { 2027, 1, 4, 17, 59, 30, 0, 60 };
    t.Play("dial");
    t.Play("ringing");
    t.clock.now = { 2027, 1, 4, 18, 0, 2, 500, 60 };
    t.Play("answered");
    t.Play("tick 41");
    t.clock.now = { 2027, 1, 4, 18, 0, 44, 0, 60 };
    t.Play("hung up there");

    t.options.carrierChecked = false;
    t.options.portText = "COM3";
    t.clock.now = { 2027, 7, 4, 9, 0, 0, 0, 120 };
    t.Play("dial");
    t.Play("tick 3");
    t.Play("stop");

    t.options.portText = Sip;
    t.clock.now = { 2027, 7, 4, 10, 0, 0, 0, 120 };
    t.Play("dial");
    t.clock.now = { 2027, 7, 4, 10, 0, 30, 0, 120 };
    t.Play("ringing");
    t.Play("busy");

    ASSERT_EQ(t.recorder.records.size(), 3u);
    const CallRecord& sip = t.recorder.records[0];
    EXPECT_EQ(sip.start.Hour, 18);
    EXPECT_EQ(sip.start.Minute, 0);
    EXPECT_EQ(sip.start.Second, 2) << "the answer, not the dial";
    EXPECT_EQ(sip.start.UtcOffsetMinutes, 60);
    EXPECT_EQ(sip.seconds, 41);
    EXPECT_EQ(sip.name, "Alice");
    EXPECT_EQ(sip.number, "555");
    EXPECT_EQ(sip.dialled, "9090555");
    EXPECT_EQ(sip.line, Sip);
    EXPECT_TRUE(sip.carrier);
    EXPECT_EQ(sip.carrierCaption, "Cheap&Call");
    EXPECT_EQ(sip.outcome, CallOutcome::Answered);
    EXPECT_TRUE(sip.logged);
    EXPECT_NEAR(sip.cost, 0.041, 1e-12);

    const CallRecord& com = t.recorder.records[1];
    EXPECT_EQ(com.start.Hour, 9) << "the count's start";
    EXPECT_EQ(com.start.UtcOffsetMinutes, 120);
    EXPECT_EQ(com.seconds, 4) << "one second at the start, one for each tick";
    EXPECT_EQ(com.dialled, "555");
    EXPECT_EQ(com.line, "COM3");
    EXPECT_FALSE(com.carrier);
    EXPECT_EQ(com.outcome, CallOutcome::Answered);

    const CallRecord& busy = t.recorder.records[2];
    EXPECT_EQ(busy.start.Hour, 10);
    EXPECT_EQ(busy.start.Second, 0) << "never answered: the press of Dial";
    EXPECT_EQ(busy.seconds, 0);
    EXPECT_EQ(busy.outcome, CallOutcome::Busy);
    EXPECT_FALSE(busy.logged);
    EXPECT_EQ(busy.cost, 0.0);

    EXPECT_EQ(t.LogLines(), "9090555,Alice,0.041,12/15/26\r\n555,Alice,0.004,12/15/26\r\n");
}

// The call's fields of CallData are written at the moments they always
// were, and a value no step writes stays from the call before.
TEST(CallSession, CallDataIsWrittenWhenItAlwaysWas)
{
    SessionWorld t;
    t.options.portText = "COM3";
    t.clock.now.Hour = 9;
    t.Play("dial");
    EXPECT_EQ(t.data.DialHour, 9);
    EXPECT_EQ(t.data.CurrentRate, 6.0);
    EXPECT_EQ(t.data.CallName, "Alice");
    EXPECT_EQ(t.data.LogNumber, "555");
    EXPECT_EQ(t.data.DialNumber, "555");
    EXPECT_EQ(t.data.DialResult, "OK");
    EXPECT_EQ(t.data.LogPath, t.folder.Path() + "Log.txt") << "when the call window was shown";
    t.Play("tick 9");
    t.Play("stop");
    EXPECT_EQ(t.data.Secs, 10) << "the count stays after the call";
    EXPECT_DOUBLE_EQ(t.data.CallCost, 10 * (6.0 / 60) / 100);

    // A Dial refused at the port: the hour and the rate are written, the
    // dialer's word and the count are not.
    t.options.portText = "COM9";
    t.clock.now.Hour = 20;
    t.data.EveningRate = "3";
    t.session.Dial("Bob", "777");
    EXPECT_EQ(t.data.DialHour, 20);
    EXPECT_EQ(t.data.CurrentRate, 3.0);
    EXPECT_EQ(t.data.DialNumber, "777");
    EXPECT_EQ(t.data.DialResult, "OK");
    EXPECT_EQ(t.data.Secs, 10);

    // An empty number: nothing but the hour and the rate.
    t.options.portText = Sip;
    t.session.Dial("Carol", "");
    EXPECT_EQ(t.data.CallName, "Bob");
    EXPECT_TRUE(t.sipLine->dialled.empty());

    // A line that reports its progress has no word.
    t.Play("dial");
    EXPECT_EQ(t.data.DialResult, "");
    EXPECT_EQ(t.data.Secs, 10) << "until the call window shows";
    t.Play("dialling");
    EXPECT_EQ(t.data.Secs, 0);
}

// A log that cannot be read when the call window shows: the error is shown
// once, the window shows all the same, the count keeps the last call's value
// and does not start, even after the pick-up box's OK; the user can still
// start it and finish the call once the log can be written.
TEST(CallSession, ALogThatCannotBeReadStopsTheShowingOnly)
{
    SessionWorld t;
    t.options.portText = "COM3";
    t.data.Secs = 42;
    t.folder.Write("Log.txt", "Number,Name,Cost,Date\r\n");
    {
        // The log is there but cannot be opened.
        const std::string log = t.folder.Path() + "Log.txt"; // as the session names it
        const FaultyFiles unreadable([log](FilePrimitives& p) {
            p.open = [log, open = p.open](const std::string& path, OpenFor how, int& code) {
                if (path != log)
                    return open(path, how, code);
                code = SystemCodes::AccessDenied;
                return NoFile;
            };
        });
        t.Play("dial");
    }
    ASSERT_EQ(
        t.boxes.errors, std::vector<std::string> { "Cannot open file " + t.folder.Path() + "Log.txt." });
    EXPECT_TRUE(t.session.View().callWindow);
    EXPECT_FALSE(t.session.View().counting);
    EXPECT_EQ(t.data.Secs, 42);
    t.Play("start");
    EXPECT_TRUE(t.session.View().counting);
    EXPECT_EQ(t.data.Secs, 1);
    t.Play("stop");
    EXPECT_EQ(t.LogLines(), "555,Alice,0.001,12/15/26\r\n");
    EXPECT_EQ(t.boxes.errors.size(), 1u);
}

// The program ends while a line still hangs up the call: the line may report
// the end while the program finishes, and nothing more is done or told.
TEST(CallSession, AnAbandonedCallsLateEndDoesNothing)
{
    SessionWorld t;
    t.options.portText = Sip;
    t.sipLine->confirmsHangUp = false;
    t.Play("dial");
    t.Play("answered");
    t.Play("program ends");
    EXPECT_EQ(t.sipLine->hangUps, 1);
    EXPECT_EQ(t.session.State(), CallSessionState::Abandoned);
    t.events.clear();
    t.Play("hung up here");
    t.Play("tick");
    t.Play("stop");
    EXPECT_TRUE(t.events.empty());
    EXPECT_EQ(t.LogLines(), "");
    // The next call on the line is a call as any other.
    t.Play("dial");
    EXPECT_EQ(t.sipLine->dialled.size(), 2u);
    t.Play("answered");
    t.Play("hung up there");
    EXPECT_EQ(t.LogLines(), "555,Alice,0.000,12/15/26\r\n");
}

// ------------------------------------------------------- calls a tariff prices

// The normal line's tariff: day 8, evening 4, weekend and Good Friday 3 a
// minute in whole minutes; mobile with a fee, billed by the second; free
// numbers.
const char* const AcmeTariff = R"([tariff]
name = Acme Voice
[holidays]
easter-2 Good Friday
[zones]
mobile = 07
free = 0800
default =
[rates]
default  Mon-Fri    08:00-18:00  8   blocks=60/60
default  Mon-Fri    18:00-08:00  4   blocks=60/60
default  Sat,Sun,Hol  *          3   blocks=60/60
mobile   *          *            15  fee=5 blocks=60/1
free     *          *            0
)";

// The carrier's: 0.05 a minute in the currency, 30/6 blocks.
const char* const BudgetTariff = R"([tariff]
name = Budget Line
unit = currency
digits = 3
[zones]
default =
[rates]
default * * 0.05 blocks=30/6
)";

// A session whose folder holds both tariffs beside the five-line files.
void WithTariffs(SessionWorld& t)
{
    t.folder.Write("rates.tariff", AcmeTariff);
    t.folder.Write("rates2.tariff", BudgetTariff);
}

// Wednesday 6 January 2027 at a time of day, Central European winter time.
LocalDateTime Wednesday(int hour, int minute, int second = 0)
{
    return { 2027, 1, 6, hour, minute, second, 0, 60 };
}

// Every call of a carrier choice whose tariff file is there is priced by it,
// on every line, from the answer (the count's start on COM) and the length
// billed, with the boxes; CurrentRate is the rate in force at Dial. Without
// the file the five-line file prices the choice as before.
TEST(CallSessionTariffs, TheTariffPricesTheCallsOfItsCarrierChoice)
{
    struct PricedCall
    {
        const char* what;
        const char* port;
        bool carrier;
        bool weekend;
        bool mobile;
        const char* number;
        LocalDateTime dialled;
        LocalDateTime answered; // on SIP; on COM the count starts at the showing, as dialled
        int seconds; // on the steady clock (SIP), or counted (COM)
        std::function<void(SessionWorld&)> setUp; // after WithTariffs; may be empty
        std::vector<std::string> boxes;
        double currentRate;
        std::string logged;
        std::string zone;
        std::string tariff;
    };
    const PricedCall calls[] = {
        { "a block at the day rate, then one at the evening's", Sip, false, false, false, "555",
            Wednesday(17, 59, 10), Wednesday(17, 59, 30), 120, {}, { "The Call Cost 0.120" }, 8,
            "555,Alice,0.120,12/15/26\r\n", "default", "Acme Voice" },
        { "dialled in the day, answered in the evening: the rate of the Dial, the cost of the answer", Sip,
            false, false, false, "555", Wednesday(17, 59, 50), Wednesday(18, 0, 5), 120, {},
            { "The Call Cost 0.080" }, 8, "555,Alice,0.080,12/15/26\r\n", "default", "Acme Voice" },
        { "Good Friday is a holiday", Sip, false, false, false, "555", { 2027, 3, 26, 10, 0, 0, 0, 60 },
            { 2027, 3, 26, 10, 0, 10, 0, 60 }, 60, {}, { "The Call Cost 0.030" }, 3,
            "555,Alice,0.030,12/15/26\r\n", "default", "Acme Voice" },
        { "the Weekend box prices a Wednesday as a Saturday", Sip, false, true, false, "555",
            Wednesday(10, 0), Wednesday(10, 0, 5), 90, {}, { "The Call Cost 0.060" }, 3,
            "555,Alice,0.060,12/15/26\r\n", "default", "Acme Voice" },
        { "the Mobile box: the fee and 61 s by the second, rounded once", Sip, false, false, true, "555",
            Wednesday(10, 0), Wednesday(10, 0, 5), 61, {}, { "The Call Cost 0.200" }, 15,
            "555,Alice,0.200,12/15/26\r\n", "mobile", "Acme Voice" },
        { "a mobile number by its prefix, separators left out", Sip, false, false, false, "07-700 900",
            Wednesday(10, 0), Wednesday(10, 0, 5), 60, {}, { "The Call Cost 0.200" }, 15,
            "07-700 900,Alice,0.200,12/15/26\r\n", "mobile", "Acme Voice" },
        { "a free number is dialled and costs nothing", Sip, false, false, false, "0800 123",
            Wednesday(10, 0), Wednesday(10, 0, 5), 300, {}, { "The Call Cost 0.000" }, 0,
            "0800 123,Alice,0.000,12/15/26\r\n", "free", "Acme Voice" },
        { "both boxes: said as with the rate files, the rate kept, priced mobile as on a Saturday", Sip,
            false, true, true, "555", Wednesday(10, 0), Wednesday(10, 0, 5), 60,
            [](SessionWorld& t) { t.data.CurrentRate = 42; }, { "You cannot have ", "The Call Cost 0.200" },
            42, "555,Alice,0.200,12/15/26\r\n", "mobile", "Acme Voice" },
        { "COM: 4 s counted from the count's start, one whole minute", "COM3", false, false, false, "555",
            Wednesday(9, 0), Wednesday(9, 0), 4, {}, { PickUp.substr(4), "The Call Cost 0.080" }, 8,
            "555,Alice,0.080,12/15/26\r\n", "default", "Acme Voice" },
        { "the carrier's tariff, the number without its prefix: 31 s bill 36 s", Sip, true, false, false,
            "555", Wednesday(10, 0), Wednesday(10, 0, 5), 31, {}, { "The Call Cost 0.030" }, 5,
            "9090555,Alice,0.030,12/15/26\r\n", "default", "Budget Line" },
        { "no carrier tariff: its five-line file prices, as before", Sip, true, false, false, "555",
            Wednesday(10, 0), Wednesday(10, 0, 5), 31,
            [](SessionWorld& t) { std::filesystem::remove(t.folder.File("rates2.tariff")); },
            { "The Call Cost 0.031" }, 6, "9090555,Alice,0.031,12/15/26\r\n", "", "rates2.dat" },
        { "no tariff for the normal line: rates.dat prices it", Sip, false, false, false, "555",
            Wednesday(10, 0), Wednesday(10, 0, 5), 15,
            [](SessionWorld& t) { std::filesystem::remove(t.folder.File("rates.tariff")); },
            { "The Call Cost 0.015" }, 6, "555,Alice,0.015,12/15/26\r\n", "", "rates.dat" },
    };
    for (const PricedCall& c : calls) {
        SCOPED_TRACE(c.what);
        SessionWorld t;
        WithTariffs(t);
        t.data.CarrierPrefix = "9090";
        t.options.portText = c.port;
        t.options.carrierChecked = c.carrier;
        t.options.weekendChecked = c.weekend;
        t.options.mobileChecked = c.mobile;
        if (c.setUp)
            c.setUp(t);
        t.clock.now = c.dialled;
        t.session.Dial("Alice", c.number);
        EXPECT_EQ(t.data.CurrentRate, c.currentRate);
        if (std::string(c.port) == Sip) {
            t.clock.now = c.answered;
            t.Play("answered");
            t.Play("wait " + std::to_string(c.seconds));
            t.Play("hung up there");
        } else {
            t.Play("tick " + std::to_string(c.seconds - 1));
            t.Play("stop");
        }
        EXPECT_EQ(t.boxes.Texts(), c.boxes);
        EXPECT_TRUE(t.boxes.errors.empty());
        EXPECT_EQ(t.LogLines(), c.logged);
        ASSERT_EQ(t.recorder.records.size(), 1u);
        const CallRecord& record = t.recorder.records[0];
        EXPECT_EQ(record.seconds, c.seconds);
        EXPECT_EQ(record.cost, t.data.CallCost);
        EXPECT_EQ(record.zone, c.zone);
        EXPECT_EQ(record.tariff, c.tariff);
        EXPECT_EQ(record.start.Hour, c.answered.Hour);
        EXPECT_EQ(record.start.Second, c.answered.Second);
    }
}

// A Dial the tariff cannot price dials nothing and says why, naming the
// file (and the number); the program never falls back to another price.
TEST(CallSessionTariffs, ADialTheTariffCannotPriceIsRefused)
{
    const std::string noDefault = "[zones]\nmobile = 07\n[rates]\nmobile * * 15\n";
    const std::string noMobile = "[zones]\ndefault =\n[rates]\ndefault * * 8\n";
    struct Refusal
    {
        const char* what;
        std::string tariff;
        bool mobileBox;
        const char* number;
        std::string box;
    };
    const Refusal refusals[] = {
        { "a broken file: its first error", std::string(AcmeTariff) + "default Mon-Fry * 2\n", false, "555",
            "rates.tariff, line 15: \"Mon-Fry\" is not a day" },
        { "a broken file, whatever the number", "[rates]\n", false, "",
            "rates.tariff: the tariff has no zones: [zones] lists none" },
        { "a number no prefix takes, without a default zone", noDefault, false, "555",
            "rates.tariff has no zone for the number 555: no prefix of its [zones] matches it and it has no "
            "zone \"default\"" },
        { "the Mobile box without a mobile zone", noMobile, true, "555",
            "rates.tariff has no zone for the number 555 with the Mobile box: it has no zone \"mobile\"" },
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        SessionWorld t;
        t.folder.Write("rates.tariff", r.tariff);
        t.data.DayRate = "0"; // the five-line file's check is not made
        t.options.portText = Sip;
        t.options.mobileChecked = r.mobileBox;
        t.data.CurrentRate = 42;
        t.session.Dial("Alice", r.number);
        EXPECT_EQ(t.boxes.Texts(), std::vector<std::string> { r.box });
        EXPECT_TRUE(t.sipLine->dialled.empty());
        EXPECT_EQ(t.session.State(), CallSessionState::Refused);
        EXPECT_EQ(t.data.CurrentRate, 42);
        EXPECT_TRUE(t.recorder.records.empty());
    }
}

// The file is read again at Dial when it changed on disk since: an edit
// prices the next call, a broken file refuses calls until it is mended, and
// a file that appears or goes is seen too.
TEST(CallSessionTariffs, TheFileAsItIsAtEachDialPricesTheCall)
{
    SessionWorld t;
    t.options.portText = Sip;
    t.clock.now = Wednesday(10, 0);
    const auto call = [&t](int seconds) {
        t.boxes.shown.clear();
        t.session.Dial("Alice", "555");
        t.Play("answered");
        t.Play("wait " + std::to_string(seconds));
        t.Play("hung up there");
        return t.boxes.Texts();
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(call(60), Texts { "The Call Cost 0.060" }) << "rates.dat";
    t.folder.Write("rates.tariff", "[zones]\ndefault =\n[rates]\ndefault * * 8\n");
    EXPECT_EQ(call(60), Texts { "The Call Cost 0.080" });
    t.folder.Write("rates.tariff", "[zones]\ndefault =\n[rates]\ndefault * * 12\n");
    EXPECT_EQ(call(60), Texts { "The Call Cost 0.120" }) << "edited while the program runs";
    t.folder.Write("rates.tariff", "[zones]\ndefault =\n[rates]\ndefault * * twelve\n");
    t.boxes.shown.clear();
    t.session.Dial("Alice", "555");
    EXPECT_EQ(t.boxes.Texts(),
        Texts { "rates.tariff, line 4: \"twelve\" is not an amount (digits, and decimals after a point)" });
    t.boxes.shown.clear();
    t.session.Dial("Alice", "555");
    EXPECT_EQ(t.boxes.Texts(),
        Texts { "rates.tariff, line 4: \"twelve\" is not an amount (digits, and decimals after a point)" })
        << "until it is mended";
    t.folder.Write("rates.tariff", "[zones]\ndefault =\n[rates]\ndefault * * 1.5\n");
    EXPECT_EQ(call(60), Texts { "The Call Cost 0.020" }) << "mended: 1.5 hundredths, rounded once";
    std::filesystem::remove(t.folder.File("rates.tariff"));
    EXPECT_EQ(call(60), Texts { "The Call Cost 0.060" }) << "gone: rates.dat again";
    EXPECT_EQ(t.sipLine->dialled.size(), 5u);
}

// A cost too large to work out is never a cost, and one too large for the
// log's fixed form is not logged in a form that is not the cost: the call is
// not logged, the user is told which call it was, and its record says it
// was answered and how long it lasted.
TEST(CallSessionTariffs, ACostThatCannotBeLoggedIsAnErrorAndTheCallIsNotLogged)
{
    struct Case
    {
        const char* what;
        const char* rate; // a minute, in the currency
        int seconds;
        std::string error;
    };
    const Case cases[] = {
        { "too large to work out", "999999999999.999999", 1000000,
            "The cost of this call is too large to work out with rates.tariff. The call to Alice (555), "
            "answered 1/6/27 10:00:05 am and 277:46:40 long, is not in the call log." },
        { "more than the log's fixed form holds", "6000000", 100,
            "The cost of this call, 10000000.0000, is more than the call log holds. The call to Alice (555), "
            "answered 1/6/27 10:00:05 am and 0:01:40 long, is not in the call log." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionWorld t;
        t.folder.Write("rates.tariff",
            std::string("[tariff]\nunit = currency\ndigits = 4\n[zones]\ndefault =\n[rates]\ndefault * * ")
                + c.rate + "\n");
        t.folder.Write("Log.txt", "Number,Name,Cost,Date\r\n555,Alice,0.100,12/14/26\r\n");
        t.options.portText = Sip;
        t.clock.now = Wednesday(10, 0);
        t.session.Dial("Alice", "555");
        t.data.CallCost = 0.25; // the last call's
        t.clock.now = Wednesday(10, 0, 5);
        t.Play("answered");
        t.Play("wait " + std::to_string(c.seconds));
        t.Play("hung up there");
        EXPECT_EQ(t.boxes.errors, std::vector<std::string> { c.error });
        EXPECT_EQ(t.boxes.Texts(), std::vector<std::string> { c.error }) << "the only box";
        EXPECT_EQ(t.LogLines(), "555,Alice,0.100,12/14/26\r\n");
        EXPECT_EQ(t.data.CallCost, 0.25) << "no cost was stored";
        EXPECT_EQ(t.session.State(), CallSessionState::Done);
        EXPECT_FALSE(t.session.View().callWindow);
        ASSERT_EQ(t.recorder.records.size(), 1u);
        EXPECT_EQ(t.recorder.records[0].outcome, CallOutcome::Answered);
        EXPECT_FALSE(t.recorder.records[0].logged);
        EXPECT_EQ(t.recorder.records[0].seconds, c.seconds);
        EXPECT_EQ(t.recorder.records[0].cost, 0.0);

        // The next call is priced as any other.
        t.folder.Write("rates.tariff", "[zones]\ndefault =\n[rates]\ndefault * * 8\n");
        t.session.Dial("Alice", "555");
        t.Play("answered");
        t.Play("wait 60");
        t.Play("hung up there");
        EXPECT_EQ(t.LogLines(), "555,Alice,0.100,12/14/26\r\n555,Alice,0.080,12/15/26\r\n");
    }
}

} // namespace
