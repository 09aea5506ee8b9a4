#include "dialer/CallSession.h"

#include "core/ControlCharacters.h"
#include "core/CostText.h"
#include "core/Cp1252.h"
#include "core/DateTimeText.h"
#include "core/FinishCall.h"
#include "core/Rates.h"
#include "core/TariffError.h"
#include "dialer/DialRequest.h"
#include "dialer/DialerLine.h"
#include "dialer/ISerialPortOpener.h"
#include "dialer/ITelephony.h"

#include <algorithm>
#include <utility>

namespace tellaro {

using std::chrono::nanoseconds;

// One transition of a call's progress, as it was when the line reported it.
struct CallSession::Transition
{
    unsigned call; // Call::id
    CallState state;
    CallEnd end;
    std::string message;
    bool answered;
    nanoseconds at;
    LocalDateTime wall;
};

// One call, from the line taking it to its end. Its progress is the line's to
// report to: it lives until the call is over, even when the session lets it
// go first (the program ends while a line still hangs up).
struct CallSession::Call
{
    Call(CallSession& owner, ICallLine& callLine, unsigned callId)
        : id(callId)
        , session(&owner)
        , line(&callLine)
        , timing(callLine.Timing())
        , progress([this](const CallProgress& p) {
            if (!session)
                return;
            CallSession* s = session;
            Transition t { id, p.State(), p.EndedHow(), p.Message(), p.WasAnswered(), s->m_clock.Monotonic(),
                s->m_clock.Now() };
            s->Post([s, t] { s->OnTransition(t); });
        })
    { }

    unsigned id;
    CallSession* session; // none once the session let the call go
    ICallLine* line;
    LineTiming timing;
    CallProgress progress;
    // What a fixed item of the port box dials through, for this call.
    std::unique_ptr<ISerialPortOpener> ownPorts;
    std::unique_ptr<ITelephony> ownTelephony;
    std::unique_ptr<DialerLine> ownLine;

    bool windowShown = false;
    bool counted = false; // the count was started
    bool hangUpAsked = false;
    bool closeBox = false; // the close box asked for the end
    // The steady clock at the start of the count, at the press of Stop during
    // the count, at the line's end.
    nanoseconds countStarted {};
    bool stopped = false;
    nanoseconds stoppedAt {};
    nanoseconds endedAt {};
    CallEnd end = CallEnd::None;
    std::string endMessage;
    CallRecord record;
    // The tariff that prices the call; none: the five-line rate file.
    std::optional<DialTariff> tariff;
};

namespace {

constexpr nanoseconds Second = std::chrono::seconds(1);

// The seconds begun after `elapsed`, for the count while it runs.
std::int64_t SecondsBegun(nanoseconds elapsed)
{
    return elapsed < nanoseconds::zero() ? 1 : elapsed / Second + 1;
}

// The seconds billed for a call of `length`: every second begun.
std::int64_t SecondsBilled(nanoseconds length)
{
    if (length <= nanoseconds::zero())
        return 0;
    return (length + Second - nanoseconds(1)) / Second;
}

CallOutcome UnansweredOutcome(CallEnd how)
{
    switch (how) {
    case CallEnd::Busy:
        return CallOutcome::Busy;
    case CallEnd::NoAnswer:
        return CallOutcome::NoAnswer;
    case CallEnd::Rejected:
    case CallEnd::HungUpThere: // the far end ended a call it did not answer
        return CallOutcome::Rejected;
    case CallEnd::HungUpHere:
        return CallOutcome::Cancelled;
    case CallEnd::None:
    case CallEnd::NetworkError:
    case CallEnd::LineGone:
    case CallEnd::NotPlaced:
        break;
    }
    return CallOutcome::Failed;
}

// A name and number as the call window's caption shows them.
std::string Who(const AnsiString& name, const AnsiString& number)
{
    const std::string n = Cp1252ToUtf8(ControlCharactersAsBlanks(number));
    const std::string who = Cp1252ToUtf8(ControlCharactersAsBlanks(name));
    return who.empty() ? n : who + " (" + n + ")";
}

// A length as the call window counts it: h:mm:ss.
std::string LengthText(std::int64_t seconds)
{
    const auto twoDigits = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":"
        + twoDigits(seconds % 60);
}

} // namespace

CallSession::CallSession(const Services& services)
    : m_services(services)
    , m_data(*services.data)
    , m_boxes(*services.boxes)
    , m_clock(*services.clock)
    , m_options(*services.options)
{ }

CallSession::~CallSession()
{
    m_observers.clear();
    if (CallGoing())
        Abandon();
}

void CallSession::AddObserver(ICallSessionObserver* observer)
{
    m_observers.push_back(observer);
}

void CallSession::RemoveObserver(ICallSessionObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

bool CallSession::CallGoing() const
{
    switch (m_state) {
    case CallSessionState::Placing:
    case CallSessionState::Calling:
    case CallSessionState::Ringing:
    case CallSessionState::Counting:
    case CallSessionState::HangingUp:
    case CallSessionState::Finishing:
        return true;
    default:
        return false;
    }
}

// ------------------------------------------------------------------ events

void CallSession::Dial(const AnsiString& name, const AnsiString& number)
{
    Post([this, name, number] { OnDial(name, number); });
}

void CallSession::DialOnLine(ICallLine& line)
{
    Post([this, &line] {
        if (CallGoing())
            return;
        m_dialPressed = m_clock.Now();
        m_dialTariff.reset();
        Place(NewCall(line));
    });
}

void CallSession::StartTimer()
{
    Post([this] { OnStartTimer(); });
}

void CallSession::Tick()
{
    Post([this] { OnTick(); });
}

void CallSession::Stop()
{
    Post([this] { OnStop(false); });
}

void CallSession::CallWindowClosed()
{
    Post([this] { OnStop(true); });
}

void CallSession::ProgramEnds()
{
    Post([this] {
        if (CallGoing())
            Abandon();
    });
}

void CallSession::Post(std::function<void()> event)
{
    m_events.push_back(std::move(event));
    if (m_handling)
        return; // handled once the event being handled is over
    m_handling = true;
    // Abandoned calls whose line has said they are over are freed here,
    // never inside the line's own report.
    std::erase_if(m_abandoned,
        [](const std::unique_ptr<Call>& call) { return call->progress.State() == CallState::Ended; });
    struct Handled
    {
        bool& handling;
        ~Handled() { handling = false; }
    } handled { m_handling };
    while (!m_events.empty()) {
        std::function<void()> next = std::move(m_events.front());
        m_events.pop_front();
        Run(next);
    }
}

bool CallSession::Run(const std::function<void()>& step)
{
    if (m_services.runStep)
        return m_services.runStep(step);
    step();
    return true;
}

void CallSession::Notify()
{
    m_view.hrs = m_data.Hrs;
    m_view.mins = m_data.Mins;
    m_view.secs = m_data.Secs;
    const std::vector<ICallSessionObserver*> observers = m_observers;
    for (ICallSessionObserver* observer : observers)
        observer->ShowCall(m_view);
}

// -------------------------------------------------------------- the dial

void CallSession::OnDial(const AnsiString& name, const AnsiString& number)
{
    if (CallGoing())
        return; // a line is still placing the last call
    m_dialPressed = m_clock.Now();
    m_data.DialHour = static_cast<std::uint16_t>(m_dialPressed.Hour);
    m_state = CallSessionState::Refused; // until a line takes the call
    m_dialTariff.reset();
    if (m_services.tariffs) {
        const TariffChoice& tariff = m_services.tariffs->Fresh(m_options.CarrierChecked());
        if (tariff.Present()) {
            if (SelectTariffRate(tariff, number)) {
                DialDirect(name, number);
                DialViaCarrier(name, number);
            }
            return;
        }
    }
    SelectRate(m_data, m_options, m_boxes, *m_services.regional);
    if (m_data.CurrentRate > 0) {
        DialDirect(name, number);
        DialViaCarrier(name, number);
    } else {
        m_boxes.ShowMessage("Phone Rate Not Specified, Please Report Error");
    }
}

bool CallSession::SelectTariffRate(const TariffChoice& tariff, const AnsiString& number)
{
    // Never another price in its place: the file is mended first.
    if (tariff.Broken()) {
        m_boxes.ShowMessage(tariff.ErrorMessage());
        return false;
    }
    const TariffBoxes boxes { m_options.WeekendChecked(), m_options.MobileChecked() };
    // As with the rate files: said, and the rate stays as it was; the
    // tariff prices the call in the zone "mobile" as on a Saturday.
    const bool both = boxes.Weekend && boxes.Mobile;
    if (both)
        m_boxes.ShowMessage(BothBoxesMessage);
    if (number.empty())
        return true; // nothing is dialled, as with the rate files
    try {
        // The phone book's number, without the carrier prefix.
        const TariffQuote quote
            = tariff.Quote(Cp1252ToUtf8(number), m_dialPressed, boxes, *m_services.timeZone);
        if (!both)
            m_data.CurrentRate = quote.RateInHundredths();
        m_dialTariff = DialTariff { tariff, boxes, quote.Zone };
    } catch (const TariffError& e) {
        m_boxes.ShowMessage(e.what());
        return false;
    }
    return true;
}

void CallSession::DialDirect(const AnsiString& name, const AnsiString& number)
{
    if (number.empty() || m_options.CarrierChecked())
        return;
    m_data.CallName = name;
    m_data.LogNumber = number;
    m_data.DialNumber = number;
    m_entryNumber = number;
    StartDial();
}

void CallSession::DialViaCarrier(const AnsiString& name, const AnsiString& number)
{
    if (number.empty() || !m_options.CarrierChecked())
        return;
    m_data.CallName = name;
    m_data.LogNumber = m_data.CarrierPrefix + number;
    m_data.DialNumber = m_data.LogNumber;
    m_entryNumber = number;
    StartDial();
}

void CallSession::StartDial()
{
    // The system's serial ports and phone app, as a TDialer of its own would
    // make them, unless the session was given its own.
    std::unique_ptr<ISerialPortOpener> ownPorts;
    std::unique_ptr<ITelephony> ownTelephony;
    if (!m_services.ports)
        ownPorts = MakeSystemSerialPortOpener(m_services.programFolder);
    if (!m_services.telephony)
        ownTelephony = MakeSystemTelephony(m_services.desktop);
    ISerialPortOpener& ports = m_services.ports ? *m_services.ports : *ownPorts;
    ITelephony& telephony = m_services.telephony ? *m_services.telephony : *ownTelephony;

    DialRequestResult result = RunDialRequest(
        { m_data.DialNumber, m_data.CarrierPrefix, m_options.PortText(), m_services.lineSources }, m_boxes,
        ports, telephony);
    if (DialRefused(result.outcome)) {
        m_boxes.ShowMessage(DialRefusalText(result));
        return;
    }
    std::unique_ptr<Call> call = NewCall(*result.line);
    call->ownPorts = std::move(ownPorts);
    call->ownTelephony = std::move(ownTelephony);
    call->ownLine = std::move(result.dialerLine);
    Place(std::move(call));
}

std::unique_ptr<CallSession::Call> CallSession::NewCall(ICallLine& line)
{
    auto call = std::make_unique<Call>(*this, line, ++m_lastCallId);
    CallRecord& record = call->record;
    record.start = m_dialPressed;
    record.name = m_data.CallName;
    record.number = m_entryNumber;
    record.dialled = m_data.DialNumber;
    record.line = m_options.PortText();
    record.carrier = m_options.CarrierChecked();
    record.carrierCaption = m_options.CarrierCaption();
    call->tariff = m_dialTariff;
    if (m_dialTariff) {
        record.zone = Utf8ToCp1252Lossy(m_dialTariff->zone);
        record.tariff = Utf8ToCp1252Lossy(m_dialTariff->choice.Loaded()->Settings().Name);
    } else {
        record.tariff = RateFileName(record.carrier);
    }
    return call;
}

void CallSession::Place(std::unique_ptr<Call> call)
{
    m_call = std::move(call);
    Call& c = *m_call;
    m_state = CallSessionState::Placing;
    if (c.timing == LineTiming::Reported) {
        // The main window says what it waits for; one call at a time: Dial
        // is off until the line has started the call or said it could not.
        // (The COM modem and the phone app are dialled before anything
        // shows: the status comes with the call window.)
        m_view.status = "Dialing... " + m_data.DialNumber;
        m_view.dialEnabled = false;
        Notify();
    }
    try {
        c.line->Dial(m_data.DialNumber, c.progress);
    } catch (...) {
        // Nothing more will come of this call.
        c.session = nullptr;
        m_call.reset();
        m_state = CallSessionState::Refused;
        m_view.status.clear();
        m_view.dialEnabled = true;
        Notify();
        throw;
    }
    m_data.DialResult = c.line->DialResultWord();
}

// ----------------------------------------------------- the call's course

void CallSession::OnTransition(const Transition& t)
{
    if (!m_call || t.call != m_call->id)
        return; // a call that is no longer this session's
    Call& c = *m_call;
    switch (t.state) {
    case CallState::Placing:
        break;
    case CallState::Dialling:
    case CallState::Ringing:
        if (!c.windowShown)
            ShowCallWindow();
        if (t.state == CallState::Ringing && m_state == CallSessionState::Calling) {
            m_state = CallSessionState::Ringing;
            ShowState();
            Notify();
        }
        break;
    case CallState::Answered: {
        const bool wasShown = c.windowShown;
        if (!wasShown)
            ShowCallWindow(); // on COM and "Phone app" the showing starts the count
        // The count stopped when the user hung up: an answer that crosses the
        // hang-up does not start it again.
        if (!c.hangUpAsked && !c.counted && (c.timing == LineTiming::Reported || wasShown))
            StartCount(t.at, t.wall);
        break;
    }
    case CallState::Ended:
        OnEnded(t);
        break;
    }
}

void CallSession::ShowCallWindow()
{
    Call& c = *m_call;
    c.windowShown = true;
    m_state = CallSessionState::Calling;
    m_view.status = "Dialing... " + m_data.DialNumber;
    m_view.dialEnabled = true;
    m_view.callWindow = true;
    // On a line the network starts the count, never the user: Start Timer is
    // off before the showing, so that it stays off when the showing stops
    // early (a log that cannot be read).
    if (c.timing == LineTiming::Reported)
        m_view.startEnabled = false;
    ShowState();
    Notify();
    // The showing: the log is held, the count set to nothing. An error here
    // ends the showing: the count keeps what it held and does not start.
    Run([&] {
        m_data.LogPath = m_services.programFolder + std::string(CallLog::FileName);
        m_log.LoadOrStart(m_data.LogPath);
        m_data.Secs = 0;
        m_data.Mins = 0;
        m_data.Hrs = 0;
        m_view.startEnabled = c.timing != LineTiming::Reported;
        if (c.timing != LineTiming::Reported && c.progress.WasAnswered())
            StartCount(m_clock.Monotonic(), m_clock.Now());
    });
    Notify();
}

void CallSession::StartCount(nanoseconds at, const LocalDateTime& wall)
{
    Call& c = *m_call;
    // The count starts at one second, not at zero.
    m_data.Secs = 1;
    m_data.Mins = 0;
    m_data.Hrs = 0;
    c.counted = true;
    c.countStarted = at;
    c.record.start = wall;
    m_view.counting = true;
    m_view.startEnabled = false;
    m_state = CallSessionState::Counting;
    ShowState();
    Notify();
}

void CallSession::OnStartTimer()
{
    if (!m_call || !m_view.callWindow || !m_view.startEnabled || m_call->timing == LineTiming::Reported)
        return;
    Call& c = *m_call;
    // The user's word that the far end answered is the call's answer.
    if (!c.progress.WasAnswered())
        c.progress.Answered();
    else if (!c.counted)
        StartCount(m_clock.Monotonic(), m_clock.Now());
}

void CallSession::OnTick()
{
    if (!m_call || !m_view.counting)
        return;
    if (m_call->timing == LineTiming::Reported) {
        SetCount(SecondsBegun(m_clock.Monotonic() - m_call->countStarted));
    } else {
        m_data.Secs += 1;
        if (m_data.Secs == 60) {
            m_data.Secs = 0;
            m_data.Mins += 1;
        }
        if (m_data.Mins == 60) {
            m_data.Mins = 0;
            m_data.Hrs += 1;
        }
    }
    Notify();
}

void CallSession::SetCount(std::int64_t seconds)
{
    m_data.Hrs = static_cast<std::int32_t>(seconds / 3600);
    m_data.Mins = static_cast<std::int32_t>(seconds / 60 % 60);
    m_data.Secs = static_cast<std::int32_t>(seconds % 60);
}

void CallSession::OnStop(bool closeBox)
{
    if (!m_call || !m_view.callWindow)
        return;
    Call& c = *m_call;
    c.closeBox = c.closeBox || closeBox;
    if (m_view.counting) {
        m_view.counting = false;
        c.stopped = true;
        c.stoppedAt = m_clock.Monotonic();
    }
    if (m_state == CallSessionState::Finishing) {
        Finish(); // the last finish failed: again
        return;
    }
    if (m_state == CallSessionState::HangingUp || c.hangUpAsked)
        return; // the line has been asked; its end finishes the call
    c.hangUpAsked = true;
    if (c.timing == LineTiming::Reported)
        m_state = CallSessionState::HangingUp;
    ShowState();
    Notify();
    // The line's word that the call is over (now, from inside the hang-up,
    // or later) is an event of its own, handled once this one is over.
    c.line->HangUp();
}

void CallSession::OnEnded(const Transition& t)
{
    Call& c = *m_call;
    c.endedAt = t.at;
    c.end = t.end;
    c.endMessage = t.message;
    m_endedHow = t.end;
    m_view.counting = false;
    if (t.answered || c.timing == LineTiming::UserStopwatch) {
        Finish();
        return;
    }
    m_state = CallSessionState::Unanswered;
    ShowState();
    if (c.timing == LineTiming::ByUser && t.end == CallEnd::HungUpHere) {
        // Stopped before Start Timer: no call was counted. Said where the
        // cost would be, while the call window is still shown.
        Notify();
        m_boxes.ShowMessage(NotCountedMessage);
        ReturnToMain();
        EndCall(CallOutcome::Cancelled, false, 0);
        return;
    }
    ReturnToMain();
    EndCall(UnansweredOutcome(t.end), false, 0);
    // How it ended: the line's own words when it gave some (a warning that
    // the call may still be up included), else how the network ended it.
    std::string text = t.message;
    if (text.empty() && t.end != CallEnd::HungUpHere)
        text = CallEndText(t.end);
    if (!text.empty())
        m_boxes.ShowMessage(text);
}

void CallSession::Finish()
{
    Call& c = *m_call;
    m_state = CallSessionState::Finishing;
    m_view.counting = false;
    if (c.timing == LineTiming::Reported && c.counted) {
        const nanoseconds end = c.stopped ? std::min(c.stoppedAt, c.endedAt) : c.endedAt;
        SetCount(SecondsBilled(end - c.countStarted));
    }
    ShowState();
    Notify();
    std::optional<std::string> unpriced;
    const bool finished = Run([&] {
        if (!c.tariff) {
            FinishCall(m_data, m_log, *m_services.regional, m_boxes);
            return;
        }
        const std::int64_t seconds
            = static_cast<std::int64_t>(m_data.Hrs) * 3600 + m_data.Mins * 60 + m_data.Secs;
        TariffPrice price;
        try {
            price = c.tariff->choice.Price(Cp1252ToUtf8(c.record.number), c.record.start, seconds,
                c.tariff->boxes, *m_services.timeZone);
        } catch (const TariffError& e) {
            unpriced = e.what();
            return;
        }
        // The log writes such a cost only in a short scientific form, which
        // is not the cost and which nothing reads back.
        if (!HasFixedForm(price.CallCost())) {
            unpriced = "The cost of this call, " + price.RoundedText() + ", is more than the call log holds";
            return;
        }
        FinishPricedCall(m_data, m_log, *m_services.regional, m_boxes, price.CallCost());
    });
    if (unpriced) {
        Unpriced(*unpriced);
        return;
    }
    if (!finished && !c.closeBox)
        return; // the call window stays, the count stopped, for Stop to try again
    // Not answered, and finished all the same: the COM modem's dial failed and
    // the user timed nothing.
    const CallOutcome outcome = c.progress.WasAnswered() ? CallOutcome::Answered : CallOutcome::Failed;
    std::string message = c.endMessage;
    const std::int64_t counted = CountedSeconds();
    // Done before the main window is told it is back: it is idle then.
    m_state = CallSessionState::Done;
    ReturnToMain();
    // A finish the close box gave up on logged nothing, but the call took
    // place: the journal still gets it, with its length and no cost.
    EndCall(outcome, finished, counted);
    // What the line said of the end comes after the cost.
    if (!message.empty())
        m_boxes.ShowMessage(message);
}

void CallSession::ReturnToMain()
{
    m_view.callWindow = false;
    m_view.counting = false;
    m_view.status.clear();
    m_view.dialEnabled = true;
    Notify();
}

void CallSession::Unpriced(const std::string& why)
{
    // Trying again would give the same: the call goes back to the main
    // window unlogged, and the user is told which call it was, so that it is
    // not lost without a word.
    Call& c = *m_call;
    const std::int64_t seconds = CountedSeconds();
    const std::string text = UnpricedCallText(why, Who(m_data.CallName, m_data.LogNumber),
        FormatDate(c.record.start, *m_services.regional),
        FormatTimeOfDay(c.record.start, *m_services.regional), LengthText(seconds));
    std::string message = c.endMessage;
    // Where the cost would have been shown, while the call window is up.
    m_boxes.ShowError(text);
    const CallOutcome outcome = c.progress.WasAnswered() ? CallOutcome::Answered : CallOutcome::Failed;
    m_state = CallSessionState::Done;
    ReturnToMain();
    EndCall(outcome, false, seconds);
    if (!message.empty())
        m_boxes.ShowMessage(message);
}

std::string CallSession::UnpricedCallText(const std::string& why, const std::string& who,
    const std::string& date, const std::string& time, const std::string& length)
{
    return why + ". The call to " + who + ", answered " + date + " " + time + " and " + length
        + " long, is not in the call log.";
}

void CallSession::EndCall(CallOutcome outcome, bool logged, std::int64_t seconds)
{
    // The call is over: its line reports no more. It is kept until the next
    // one, as this may run inside the call's own progress report.
    m_lastCall = std::move(m_call);
    m_lastCall->session = nullptr;
    CallRecord record = m_lastCall->record;
    record.outcome = outcome;
    record.logged = logged;
    record.seconds = seconds;
    if (logged)
        record.cost = m_data.CallCost;
    Tell(record);
}

void CallSession::Tell(const CallRecord& record)
{
    const std::vector<ICallSessionObserver*> observers = m_observers;
    for (ICallSessionObserver* observer : observers)
        observer->CallEnded(record);
}

std::int64_t CallSession::CountedSeconds() const
{
    const Call& c = *m_call;
    if (c.timing == LineTiming::Reported) {
        if (!c.counted)
            return 0;
        // As Finish bills it: to the press of Stop or the line's end,
        // whichever came first; to now while the call is still up.
        const bool ended = c.end != CallEnd::None;
        nanoseconds end = ended ? c.endedAt : m_clock.Monotonic();
        if (c.stopped)
            end = std::min(end, c.stoppedAt);
        return SecondsBilled(end - c.countStarted);
    }
    // The count CallData holds, as the call window shows it: on COM and
    // "Phone app" the user's stopwatch, set when the call window showed.
    if (!c.windowShown)
        return 0;
    return static_cast<std::int64_t>(m_data.Hrs) * 3600 + m_data.Mins * 60 + m_data.Secs;
}

void CallSession::Abandon()
{
    Call& c = *m_call;
    // The call reached its line: the journal gets it, although nothing is
    // logged: as answered for the length counted so far, else as ended by
    // the user before an answer.
    CallRecord record = c.record;
    record.outcome = c.counted ? CallOutcome::Answered : CallOutcome::Cancelled;
    record.seconds = c.counted ? CountedSeconds() : 0;
    record.logged = false;
    c.session = nullptr; // no more steps
    m_state = CallSessionState::Abandoned;
    m_view.callWindow = false;
    m_view.counting = false;
    m_view.status.clear();
    m_view.dialEnabled = true;
    Notify();
    if (!c.hangUpAsked && c.progress.State() != CallState::Ended) {
        c.hangUpAsked = true;
        c.line->HangUp();
    }
    // A line that confirms the hang-up later still needs the call's progress
    // to report to: the call is kept until it is over.
    if (c.progress.State() != CallState::Ended)
        m_abandoned.push_back(std::move(m_call));
    m_call.reset();
    Tell(record);
}

void CallSession::ShowState()
{
    if (!m_call || m_call->timing != LineTiming::Reported) {
        m_view.caption = "Response";
        m_view.state.clear();
        return;
    }
    std::string state;
    switch (m_state) {
    case CallSessionState::Placing:
    case CallSessionState::Calling:
        state = "Calling";
        break;
    case CallSessionState::Ringing:
        state = "Ringing";
        break;
    case CallSessionState::Counting:
        state = "Connected";
        break;
    case CallSessionState::HangingUp:
        state = "Hanging up";
        break;
    default:
        state = std::string("Ended: ") + CallEndText(m_call->end);
        break;
    }
    const std::string number = Cp1252ToUtf8(ControlCharactersAsBlanks(m_data.DialNumber));
    const std::string name = Cp1252ToUtf8(ControlCharactersAsBlanks(m_data.CallName));
    const std::string who = name.empty() ? number : name + " (" + number + ")";
    m_view.caption = who + " - " + state;
    m_view.state = state;
}

} // namespace tellaro
