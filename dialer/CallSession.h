#pragma once

#include "core/AnsiString.h"
#include "core/CallData.h"
#include "core/CallLog.h"
#include "core/CallOptions.h"
#include "core/CallRecord.h"
#include "core/IClock.h"
#include "core/ITimeZone.h"
#include "core/MessageBoxes.h"
#include "core/RegionalSettings.h"
#include "core/TariffBoxes.h"
#include "core/TariffChoice.h"
#include "core/TariffFiles.h"
#include "dialer/CallProgress.h"
#include "dialer/CallView.h"
#include "dialer/ICallLine.h"
#include "dialer/ICallSessionObserver.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tellaro {

class DialerLine;
class ICallLineSource;
class ISerialPortOpener;
class ITelephony;
class ITelUriHandler;

// Where the call of a CallSession stands.
enum class CallSessionState
{
    Idle, // no Dial yet
    Refused, // the last Dial dialled nothing (no rate, no number, the port box...)
    Placing, // the line was asked to place the call and has not said it started
             // (on the COM modem the pick-up box is up); the main window waits
    Calling, // the call window is shown, the count not started: the far end is
             // called (on COM and "Phone app": until the user starts the count)
    Ringing, // the far end is alerted
    Counting, // answered: the count runs
    HangingUp, // the user stopped the call; the line has not yet said it is over
    Finishing, // the answered call is over and is priced and logged; it stays
               // here, the call window shown, when that failed, until Stop
               // tries again (the close box gives up and goes back)
    Done, // the call was finished and the main window is back
    Unanswered, // the call ended without being counted, or was not placed:
                // nothing is logged; EndedHow() says how
    Abandoned, // the program ended during the call: hung up, not logged
};

// The owner of a call, from Dial to the log line: the rules of a call on
// every line, apart from any window. It does what the Dial button, Start
// Timer, the count's timer, Stop Timer & Return and the windows' close boxes
// ask (its events), follows the line's CallProgress, writes the call's fields
// of CallData at the moments they have always been written (DialHour,
// CurrentRate, CallName, LogNumber, DialNumber and DialResult at Dial;
// LogPath, Hrs, Mins and Secs when the call window is shown and as the call
// is counted; CallCost when the call is finished), holds the call log from
// one call to the next and finishes calls with FinishCall. Its observers are
// told what to show (CallView) and, when a call ends, its CallRecord.
//
// Events are handled one at a time, to the end: an event that comes while
// another is handled (a line that reports the end of the call from inside
// its hang-up, a line's event while a box is open) waits until that one is
// over. So no step runs inside another. Each event runs through the step
// runner (the program's general error handling): an error ends that event
// and is shown.
//
// The counts: on a line that reports its progress the length is measured on
// the steady clock from the answer to the end (the press of Stop, or the
// line's end, whichever comes first), every second begun counted; the call
// window's count shows the seconds begun at each tick. On the COM modem and
// "Phone app" the count starts at one second and adds one each tick, as a
// stopwatch does.
//
// The price: while the carrier choice's tariff file ("rates.tariff",
// "rates2.tariff") is absent, the five-line rate file prices its calls as it
// always has (SelectRate at Dial, ComputeCost at the end). While it is
// there, it prices every call of the choice on every line: at Dial the file
// is read again when it changed on disk, a broken file refuses the call with
// its first error, a number no zone takes (or the Mobile box without a
// "mobile" zone) is refused, and CurrentRate is the rate of the row in force
// (a zone priced 0 is dialled); at the end the call is priced from its
// answer (the record's start) and its billed length, with the boxes as they
// were at Dial. A cost too large to work out, or more than the call log's
// fixed form holds, is shown as an error naming the call, and the call is
// not logged.
class CallSession
{
public:
    // Runs a step under the general error handling: an error it raises ends
    // it and is shown; false then.
    using StepRunner = std::function<bool(const std::function<void()>&)>;

    struct Services
    {
        std::string programFolder; // ends with a separator
        TCallData* data = nullptr;
        IMessageBoxes* boxes = nullptr;
        const IClock* clock = nullptr;
        const RegionalSettings* regional = nullptr; // read when needed: it may change
        // The tariff files of both carrier choices, and the time zone their
        // calls are priced in. None: the five-line rate files price every
        // call.
        TariffFiles* tariffs = nullptr;
        const ITimeZone* timeZone = nullptr;
        // The main window's carrier, port, weekend and mobile boxes.
        ICallOptions* options = nullptr;
        // Where "Phone app" hands calls (tel: URIs); none: no phone app.
        ITelUriHandler* desktop = nullptr;
        // The lines after "Phone app", in the port box's order.
        std::vector<ICallLineSource*> lineSources = {};
        // The serial ports and telephony service a dial uses; none: the
        // system's (the ports found from the program folder, each dial anew).
        ISerialPortOpener* ports = nullptr;
        ITelephony* telephony = nullptr;
        // None: a step's error is passed on to the caller of the event.
        StepRunner runStep = {};
    };

    // The services must outlive the session.
    explicit CallSession(const Services& services);
    // A call still going is hung up, unlogged, and no observer is told. The
    // lines must report nothing to its calls afterwards: the program lets the
    // session go first, then the lines, with no event handled in between
    // (a line's destructor reports nothing).
    ~CallSession();
    CallSession(const CallSession&) = delete;
    CallSession& operator=(const CallSession&) = delete;

    // Observers are told in the order they were added. They must be removed
    // before they go, or outlive the session.
    void AddObserver(ICallSessionObserver* observer);
    void RemoveObserver(ICallSessionObserver* observer);

    // Events.
    // The Dial button, on the phone-book entry's name and number (their
    // fields' texts, unposted edits included): the hour is recorded, the rate
    // chosen (SelectRate), the number built (with the carrier prefix when the
    // carrier box is set) and the dial request run on the port box's item;
    // then the call is placed on its line. Nothing while a call is going.
    void Dial(const AnsiString& name, const AnsiString& number);
    // The call CallData holds (DialNumber dialled; CallName, LogNumber and
    // CurrentRate as they are, priced by CurrentRate and the five-line
    // MinimumCharge) placed on line, as Dial does once it has found the
    // line. line must outlive the call. Nothing while a call is going.
    void DialOnLine(ICallLine& line);
    // Start Timer: the user says the far end answered (COM, "Phone app").
    void StartTimer();
    // The count's timer, each second while View().counting.
    void Tick();
    // Stop Timer & Return: the count stops; a call still up is hung up and
    // finished when the line says it is over; a finish that failed is tried
    // again.
    void Stop();
    // The call window's close box: as Stop, but a finish that fails still
    // brings the main window back (the user is never held in the call
    // window).
    void CallWindowClosed();
    // The main window closed: the program ends. A call going is hung up and
    // not logged; the call window goes.
    void ProgramEnds();

    CallSessionState State() const { return m_state; }
    // True from the moment a line takes the call until it is over and the
    // main window is back.
    bool CallGoing() const;
    const CallView& View() const { return m_view; }
    // How the last call that ended ended (CallEnd::None before any did).
    CallEnd EndedHow() const { return m_endedHow; }
    // The call log, held from one call to the next.
    const CallLog& Log() const { return m_log; }

    // Shown instead of the cost when "Phone app"'s call window is stopped
    // before Start Timer: no call was counted, so none is logged.
    static constexpr const char* NotCountedMessage
        = "Start Timer was not pressed: no call was counted, so none is logged.";

    // Shown after why an answered call's cost could not be logged (too
    // large to work out, or for the log): the call, which is not logged. The arguments, in order:
    // the name and number called, the date and time of the answer, the
    // length (h:mm:ss).
    static std::string UnpricedCallText(const std::string& why, const std::string& who,
        const std::string& date, const std::string& time, const std::string& length);

private:
    struct Call;
    struct Transition;
    // The tariff a Dial chose for its call.
    struct DialTariff
    {
        TariffChoice choice;
        TariffBoxes boxes;
        std::string zone; // UTF-8, as the tariff names it
    };

    void Post(std::function<void()> event);
    bool Run(const std::function<void()>& step);
    void Notify();

    // The steps.
    void OnDial(const AnsiString& name, const AnsiString& number);
    bool SelectTariffRate(const TariffChoice& tariff, const AnsiString& number);
    void DialDirect(const AnsiString& name, const AnsiString& number);
    void DialViaCarrier(const AnsiString& name, const AnsiString& number);
    void StartDial();
    void Place(std::unique_ptr<Call> call);
    void OnTransition(const Transition& transition);
    void ShowCallWindow();
    void StartCount(std::chrono::nanoseconds at, const LocalDateTime& wall);
    void OnTick();
    void OnStartTimer();
    void OnStop(bool closeBox);
    void OnEnded(const Transition& transition);
    void Finish();
    void ReturnToMain();
    // The call's record to the observers; `seconds` the length counted.
    void EndCall(CallOutcome outcome, bool logged, std::int64_t seconds);
    void Tell(const CallRecord& record);
    // The length of the call going as counted so far (billed when it is
    // over): 0 when the count never started.
    std::int64_t CountedSeconds() const;
    void Unpriced(const std::string& why);
    void Abandon();
    void SetCount(std::int64_t seconds);
    void ShowState();
    std::unique_ptr<Call> NewCall(ICallLine& line);

    Services m_services;
    TCallData& m_data;
    IMessageBoxes& m_boxes;
    const IClock& m_clock;
    ICallOptions& m_options;
    std::vector<ICallSessionObserver*> m_observers;
    std::deque<std::function<void()>> m_events;
    bool m_handling = false;

    CallSessionState m_state = CallSessionState::Idle;
    CallView m_view;
    CallEnd m_endedHow = CallEnd::None;
    CallLog m_log;
    std::unique_ptr<Call> m_call; // the call going
    std::unique_ptr<Call> m_lastCall; // the last one that ended
    std::vector<std::unique_ptr<Call>> m_abandoned; // hung up as the program ended, not yet over
    unsigned m_lastCallId = 0;
    // What the last Dial was pressed on and when (for the record).
    AnsiString m_entryNumber;
    LocalDateTime m_dialPressed;
    // The tariff the last Dial chose; none: the five-line rate file prices.
    std::optional<DialTariff> m_dialTariff;
};

} // namespace tellaro
