/*
 * Drives one outgoing call through ModemManager as a chain of asynchronous D-Bus calls, with
 * m_stage telling what is awaited. Dial waits for the modem list, Begin finds the modem, and
 * Consider judges each reading of its state: enable it, wait, refuse, or go on to CreateCall and
 * StartCall. From then on the call's states go to m_course. Callbacks that carry the call forward
 * remember m_attempt, which Dial and Finish raise, so late answers are recognised. Finish brings
 * the line back to Idle.
 */
#include "ipc/ModemManagerLine.h"

#include "dialer/MobileModem.h"
#include "dialer/ModemManagerMessages.h"
#include "dialer/ModemManagerTypes.h"
#include "ipc/AsyncDBusCall.h"
#include "ipc/ModemManagerBus.h"
#include "ipc/ModemManagerLineSource.h"
#include "ipc/ModemManagerReplies.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

namespace tellaro::ipc {

namespace {

// Rounds up, so that a short limit is not shown as 0: 1500 gives 2 and 1 gives 1.
int SecondsOf(int milliseconds)
{
    return (milliseconds + 999) / 1000;
}

} // namespace

ModemManagerLine::ModemManagerLine(ModemManagerLineSource& source, AnsiString name)
    : QObject(&source)
    , m_source(source)
    , m_name(std::move(name))
    , m_wait(new QTimer(this))
{
    m_wait->setSingleShot(true);
    // Consider keeps the latest reading in m_status, so the message is built from the last state
    // the modem was seen in.
    connect(m_wait, &QTimer::timeout, this, [this] { Fail(MobileModemNotReadyMessage(m_status, m_name)); });
    connect(&m_source, &ModemManagerLineSource::ModemRemoved, this, &ModemManagerLine::OnModemRemoved);
    // Serves a dial made before the modem list was known; in other stages the signal is ignored.
    connect(&m_source, &ModemManagerLineSource::LoadedChanged, this, [this] {
        if (m_stage == Stage::AwaitingList && m_source.Loaded())
            Begin();
    });
}

ModemManagerLine::~ModemManagerLine()
{
    // The program ends during a call: the call must not stay up without it.
    // Nobody waits for the answer.
    if (m_stage == Stage::Calling)
        m_source.Connection().send(ModemManagerMethod(m_callPath, CallInterface, "Hangup"));
}

// Keeps the subscriptions in step with the stage: the modem's StateChanged and the ready timer
// last while the line waits for the modem, and the call's signal and m_course go on leaving
// Calling. It unsubscribes by m_modemPath and m_callPath, so it must run before either is cleared
// or replaced. Only Dial sets a stage directly, AwaitingList, which has nothing to subscribe to.
void ModemManagerLine::MoveTo(Stage stage)
{
    const bool watching = m_stage == Stage::AwaitingModem || m_stage == Stage::AwaitingEnabledModem;
    const bool watch = stage == Stage::AwaitingModem || stage == Stage::AwaitingEnabledModem;
    if (watching && !watch) {
        m_wait->stop();
        m_source.Connection().disconnect(Q(ModemManagerService), m_modemPath, Q(ModemInterface),
            QStringLiteral("StateChanged"), this, SLOT(OnModemStateChanged(int, int, uint)));
    } else if (watch && !watching) {
        m_source.Connection().connect(Q(ModemManagerService), m_modemPath, Q(ModemInterface),
            QStringLiteral("StateChanged"), this, SLOT(OnModemStateChanged(int, int, uint)));
        // Going from AwaitingModem through Enabling to AwaitingEnabledModem stops the timer and
        // starts it again, so the modem gets the full limit anew after Enable.
        m_wait->start(m_source.TimeLimits().ready);
    }
    if (m_stage == Stage::Calling && stage != Stage::Calling) {
        WatchCall(false);
        m_course.reset();
    }
    m_stage = stage;
}

void ModemManagerLine::Dial(const AnsiString& number, CallProgress& progress)
{
    ++m_attempt;
    MoveTo(Stage::Idle);
    m_progress = &progress;
    m_modemPath.clear();
    m_callPath.clear();
    m_status = {};
    m_number = MobileModemDialString(number);
    // Set before the number is judged: Fail does nothing in Idle, so the refusal would not be
    // reported.
    m_stage = Stage::AwaitingList;
    if (m_number.empty()) {
        Fail(NumberNotDiallableMessage(number));
        return;
    }
    if (m_source.Loaded())
        Begin();
    // else: Begin runs when the first answer about the modems comes.
}

void ModemManagerLine::Begin()
{
    if (!m_source.ModemManagerPresent()) {
        // The source's own problem, if it has one, is more exact than the general message.
        Fail(m_source.Problem().empty() ? NoModemManagerMessage() : m_source.Problem());
        return;
    }
    bool ambiguous = false;
    const MobileModem* modem = m_source.FindModem(m_name, &ambiguous);
    if (!modem) {
        Fail(ambiguous ? ModemAmbiguousMessage(m_name) : ModemGoneMessage(m_name));
        return;
    }
    // The path is kept rather than the pointer into the source; OnModemRemoved compares with it
    // and later calls are addressed by it.
    m_modemPath = QString::fromStdString(modem->objectPath);
    MoveTo(Stage::ReadingModem);
    ReadModemState();
}

// Fetches a fresh reading for Consider. The callback checks the attempt but not the stage, so an
// answer may arrive in a later stage than the one it was asked in.
void ModemManagerLine::ReadModemState()
{
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().reply;
    AsyncDBusCall(m_source.Connection(), ModemManagerGetAll(m_modemPath, ModemInterface), limit, this,
        [this, attempt, limit](const QDBusMessage& reply) {
            if (!Current(attempt))
                return;
            if (reply.type() != QDBusMessage::ReplyMessage) {
                Failed(reply, limit);
                return;
            }
            QVariantMap properties;
            std::string error;
            if (!ReadProperties(reply, "the modem's properties (GetAll)", properties, error)) {
                Fail(error);
                return;
            }
            Consider(ModemStatusFromProperties(properties));
        });
}

void ModemManagerLine::Consider(const MobileModemStatus& status)
{
    // Several readings of the modem's state can be on their way at once (the
    // one after Enable, the one made when the watch began, one per
    // StateChanged): the first that finds the modem ready makes the call,
    // and the later ones must not make a second call beside it.
    if (m_stage == Stage::Creating || m_stage == Stage::Calling)
        return;
    m_status = status;
    const ModemReadiness readiness = CheckMobileModem(status, m_name);
    switch (readiness.step) {
    case ModemReadinessStep::Dial:
        CreateCall();
        return;
    case ModemReadinessStep::Enable:
        // Enable is sent at most once a dial. A modem that still reads as not enabled in Enabling
        // or AwaitingEnabledModem is waited for, or each such reading would send another Enable.
        if (m_stage == Stage::ReadingModem || m_stage == Stage::AwaitingModem) {
            EnableModem();
            return;
        }
        WaitForModem();
        return;
    case ModemReadinessStep::Wait:
        WaitForModem();
        return;
    case ModemReadinessStep::Refuse:
        Fail(readiness.message);
        return;
    }
}

void ModemManagerLine::EnableModem()
{
    MoveTo(Stage::Enabling);
    QDBusMessage enable = ModemManagerMethod(m_modemPath, ModemInterface, "Enable");
    enable << true;
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().enable;
    AsyncDBusCall(
        m_source.Connection(), enable, limit, this, [this, attempt, limit](const QDBusMessage& reply) {
            // Another reading may have moved the line past Enabling before this answer came; the
            // answer then decides nothing.
            if (!Current(attempt) || m_stage != Stage::Enabling)
                return;
            if (reply.type() != QDBusMessage::ReplyMessage) {
                Failed(reply, limit, ModemManagerRequest::Enable);
                return;
            }
            ReadModemState();
        });
}

void ModemManagerLine::WaitForModem()
{
    // Already waiting: the timer runs on, so repeated readings cannot stretch the limit, and
    // nothing is read, or each Wait answer would at once ask for the next.
    if (m_stage == Stage::AwaitingModem || m_stage == Stage::AwaitingEnabledModem)
        return;
    // The choice of stage records whether Enable has been sent, which Consider looks at later.
    MoveTo(m_stage == Stage::Enabling ? Stage::AwaitingEnabledModem : Stage::AwaitingModem);
    // The state may have moved on between the last reading and the watch.
    ReadModemState();
}

// The signal is only a prompt to read again: its arguments are ignored, because Consider judges
// the modem's whole status.
void ModemManagerLine::OnModemStateChanged(int, int, uint)
{
    if (m_stage == Stage::AwaitingModem || m_stage == Stage::AwaitingEnabledModem)
        ReadModemState();
}

void ModemManagerLine::CreateCall()
{
    MoveTo(Stage::Creating);
    QDBusMessage create = ModemManagerMethod(m_modemPath, VoiceInterface, "CreateCall");
    create << QVariantMap { { QStringLiteral("number"), QString::fromStdString(m_number) } };
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().reply;
    // Copied, because m_modemPath may belong to another dial when the answer comes, and a call
    // must be deleted on the modem that made it.
    const QString modemPath = m_modemPath;
    AsyncDBusCall(m_source.Connection(), create, limit, this,
        [this, attempt, limit, modemPath](const QDBusMessage& reply) {
            QString callPath;
            std::string error;
            // Worked out before the attempt is checked, since a call made for an abandoned attempt
            // still has to be deleted.
            const bool made = reply.type() == QDBusMessage::ReplyMessage
                && ReadObjectPath(reply, "CreateCall", callPath, error) && !callPath.isEmpty();
            if (!Current(attempt)) {
                // Hung up (or the modem left) while the call was made: it is
                // never started, only deleted.
                if (made)
                    DeleteCallObject(modemPath, callPath);
                return;
            }
            if (!made) {
                if (reply.type() != QDBusMessage::ReplyMessage)
                    Failed(reply, limit);
                else
                    Fail(error.empty() ? CallRefusedMessage(m_name, {}) : error);
                return;
            }
            m_callPath = callPath;
            m_course.emplace(*m_progress, m_name);
            MoveTo(Stage::Calling);
            // Subscribed before Start is sent, so that the state changes Start brings about are
            // reported.
            WatchCall(true);
            StartCall();
        });
}

// Connecting and disconnecting must name the same path, interface, signal and slot, so m_callPath
// has to be unchanged between the two.
void ModemManagerLine::WatchCall(bool watch)
{
    const QString service = Q(ModemManagerService);
    const QString interface = Q(CallInterface);
    if (watch)
        m_source.Connection().connect(service, m_callPath, interface, QStringLiteral("StateChanged"), this,
            SLOT(OnCallStateChanged(int, int, uint)));
    else
        m_source.Connection().disconnect(service, m_callPath, interface, QStringLiteral("StateChanged"), this,
            SLOT(OnCallStateChanged(int, int, uint)));
}

void ModemManagerLine::StartCall()
{
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().start;
    // Start goes out first, without a pause: ModemManager stops looking at
    // the modem's call list when a made call is not started within its
    // first poll, two seconds after CreateCall.
    AsyncDBusCall(m_source.Connection(), ModemManagerMethod(m_callPath, CallInterface, "Start"), limit, this,
        [this, attempt, limit](const QDBusMessage& reply) {
            if (!Current(attempt) || !m_course)
                return;
            const bool started = reply.type() == QDBusMessage::ReplyMessage;
            // An empty error name stands for a Start that succeeded.
            m_course->StartAnswered(started ? std::string() : reply.errorName().toStdString(),
                started ? std::string() : reply.errorMessage().toStdString(), SecondsOf(limit));
            AfterReport();
            // Tested again because AfterReport may have finished the call, which raises m_attempt.
            if (started && Current(attempt))
                ReadCallState();
        });
    // The reply is delivered through the event loop, so Started is reported before StartAnswered
    // even if ModemManager answers at once.
    m_course->Started();
    AfterReport();
}

void ModemManagerLine::ReadCallState()
{
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().reply;
    AsyncDBusCall(m_source.Connection(), ModemManagerGetAll(m_callPath, CallInterface), limit, this,
        [this, attempt](const QDBusMessage& reply) {
            QVariantMap properties;
            std::string error;
            if (!Current(attempt) || !m_course || reply.type() != QDBusMessage::ReplyMessage
                || !ReadProperties(reply, "the call's properties (GetAll)", properties, error))
                return; // the signals still report the call
            const MobileCallStatus status = CallStatusFromProperties(properties);
            // A signal may have reported this state already, so m_course can be given the same
            // state twice.
            m_course->StateChanged(status.state, status.reason);
            AfterReport();
        });
}

void ModemManagerLine::OnCallStateChanged(int, int newState, uint reason)
{
    // A signal that arrives after the call has ended finds no course and is dropped.
    if (!m_course)
        return;
    m_course->StateChanged(newState, static_cast<int>(reason));
    AfterReport();
}

void ModemManagerLine::HangUp()
{
    if (m_stage == Stage::Idle)
        return;
    // Copied now, because Finish clears m_callPath and m_progress.
    const QString callPath = m_stage == Stage::Calling ? m_callPath : QString();
    const QString modemPath = m_modemPath;
    CallProgress& progress = *m_progress;
    Finish(CallObject::Keep); // hung up and deleted below
    // Reported after Finish, so a receiver that dials again from here finds the line Idle.
    progress.Ended(CallEnd::HungUpHere);
    // No call object is known yet; if CreateCall is still unanswered, its callback deletes what
    // was made.
    if (callPath.isEmpty())
        return;
    const int limit = m_source.TimeLimits().reply;
    AsyncDBusCall(m_source.Connection(), ModemManagerMethod(callPath, CallInterface, "Hangup"), limit, this,
        [this, callPath, modemPath](const QDBusMessage&) {
            // Whatever the answer (the far end may have hung up first), the
            // call object goes.
            DeleteCallObject(modemPath, callPath);
        });
}

void ModemManagerLine::OnModemRemoved(const QString& objectPath)
{
    // While the modem list is awaited m_modemPath is empty, so no modem's removal matches.
    if (m_stage == Stage::Idle || objectPath != m_modemPath)
        return;
    CallProgress& progress = *m_progress;
    Finish(CallObject::Keep); // went with the modem
    progress.Ended(CallEnd::LineGone, ModemGoneMessage(m_name));
}

void ModemManagerLine::Failed(const QDBusMessage& error, int timeoutMs, ModemManagerRequest request)
{
    // timeoutMs has to be the limit the call was sent with, as the message is given it in seconds.
    Fail(ModemManagerFailureMessage(error.errorName().toStdString(), error.errorMessage().toStdString(),
        m_name, request, SecondsOf(timeoutMs)));
}

// Reports an error as the end of a call already placed, or else as a call not placed. In Idle
// there is no progress to report to, so a second failure of the same attempt does nothing.
void ModemManagerLine::Fail(std::string message)
{
    if (m_stage == Stage::Idle)
        return;
    if (m_progress->WasPlaced())
        m_progress->Ended(CallEnd::NetworkError, std::move(message));
    else
        m_progress->NotPlaced(std::move(message));
    AfterReport();
}

// Runs after a report that may have ended the call. Idle is tested first: the receiver may have
// hung up during the report, and Finish has then set m_progress to null.
void ModemManagerLine::AfterReport()
{
    if (m_stage != Stage::Idle && m_progress->State() == CallState::Ended)
        Finish(CallObject::Delete);
}

// Lets go of the attempt without reporting anything; that is left to the caller. With Keep the
// caller deletes the call object itself, or it has gone with its modem.
void ModemManagerLine::Finish(CallObject callObject)
{
    const QString callPath = m_stage == Stage::Calling ? m_callPath : QString();
    ++m_attempt; // answers still on their way belong to no call
    // Before m_callPath is cleared, since MoveTo unsubscribes by it; m_modemPath stays, as the
    // deletion below needs it.
    MoveTo(Stage::Idle);
    m_progress = nullptr;
    m_callPath.clear();
    if (!callPath.isEmpty() && callObject == CallObject::Delete)
        DeleteCallObject(m_modemPath, callPath);
}

void ModemManagerLine::DeleteCallObject(const QString& modemPath, const QString& callPath)
{
    QDBusMessage remove = ModemManagerMethod(modemPath, VoiceInterface, "DeleteCall");
    // DeleteCall takes a D-Bus object path, a type of its own: a plain string would not match its
    // signature.
    remove << QVariant::fromValue(QDBusObjectPath(callPath));
    // Nobody waits for the answer: a call object left behind is
    // ModemManager's to drop, and the next dial makes its own.
    AsyncDBusCall(
        m_source.Connection(), remove, m_source.TimeLimits().reply, this, [](const QDBusMessage&) {});
}

} // namespace tellaro::ipc
