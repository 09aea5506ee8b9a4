#include "ipc/ModemManagerLine.h"

#include "dialer/MobileModem.h"
#include "dialer/ModemManagerCallState.h"
#include "dialer/ModemManagerMessages.h"
#include "dialer/ModemManagerTypes.h"
#include "ipc/AsyncDBusCall.h"
#include "ipc/ModemManagerLineSource.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

namespace tellaro::ipc {

namespace {

QString Q(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QDBusMessage Method(const QString& path, std::string_view interface, const char* method)
{
    return QDBusMessage::createMethodCall(
        Q(ModemManagerService), path, Q(interface), QString::fromLatin1(method));
}

QDBusMessage GetAll(const QString& path, std::string_view interface)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Q(ModemManagerService), path,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    message << Q(interface);
    return message;
}

QVariantMap Properties(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariantMap properties;
    reply.arguments().front().value<QDBusArgument>() >> properties;
    return properties;
}

} // namespace

ModemManagerLine::ModemManagerLine(ModemManagerLineSource& source, AnsiString name)
    : QObject(&source)
    , m_source(source)
    , m_name(std::move(name))
    , m_wait(new QTimer(this))
{
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, [this] { Fail(MobileModemNotReadyMessage(m_status, m_name)); });
    connect(&m_source, &ModemManagerLineSource::ModemRemoved, this, &ModemManagerLine::OnModemRemoved);
    connect(&m_source, &ModemManagerLineSource::LoadedChanged, this, [this] {
        if (m_progress && m_modemPath.isEmpty() && m_source.Loaded())
            Begin();
    });
}

ModemManagerLine::~ModemManagerLine()
{
    // The program ends during a call: the call must not stay up without it.
    // Nobody waits for the answer.
    if (m_progress && !m_callPath.isEmpty())
        m_source.Connection().send(Method(m_callPath, CallInterface, "Hangup"));
}

void ModemManagerLine::Dial(const AnsiString& number, CallProgress& progress)
{
    ++m_attempt;
    StopWatchingModem();
    m_progress = &progress;
    m_modemPath.clear();
    m_callPath.clear();
    m_status = {};
    m_enableTried = false;
    m_callRequested = false;
    m_startSent = false;
    m_number = MobileModemDialString(number);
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
        Fail(NoModemManagerMessage());
        return;
    }
    const MobileModem* modem = m_source.FindModem(m_name);
    if (!modem) {
        Fail(ModemGoneMessage(m_name));
        return;
    }
    m_modemPath = QString::fromStdString(modem->objectPath);
    ReadModemState();
}

void ModemManagerLine::ReadModemState()
{
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().reply;
    AsyncDBusCall(m_source.Connection(), GetAll(m_modemPath, ModemInterface), limit, this,
        [this, attempt, limit](const QDBusMessage& reply) {
            if (!Current(attempt))
                return;
            if (reply.type() != QDBusMessage::ReplyMessage) {
                Failed(reply, limit);
                return;
            }
            const QVariantMap properties = Properties(reply);
            MobileModemStatus status;
            status.state = properties.value(QStringLiteral("State"), 0).toInt();
            status.unlockRequired = properties.value(QStringLiteral("UnlockRequired"), 0).toUInt();
            status.failedReason = properties.value(QStringLiteral("StateFailedReason"), 0).toUInt();
            Consider(status);
        });
}

void ModemManagerLine::Consider(const MobileModemStatus& status)
{
    // Several readings of the modem's state can be on their way at once (the
    // one after Enable, the one made when the watch began, one per
    // StateChanged): the first that finds the modem ready makes the call,
    // and the later ones must not make a second call beside it.
    if (m_callRequested)
        return;
    m_status = status;
    const ModemReadiness readiness = CheckMobileModem(status, m_name);
    switch (readiness.step) {
    case ModemReadinessStep::Dial:
        StopWatchingModem();
        CreateCall();
        return;
    case ModemReadinessStep::Enable:
        if (!m_enableTried) {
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
    m_enableTried = true;
    QDBusMessage enable = Method(m_modemPath, ModemInterface, "Enable");
    enable << true;
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().enable;
    AsyncDBusCall(
        m_source.Connection(), enable, limit, this, [this, attempt, limit](const QDBusMessage& reply) {
            if (!Current(attempt))
                return;
            if (reply.type() != QDBusMessage::ReplyMessage) {
                Failed(reply, limit, EnableFailedMessage);
                return;
            }
            ReadModemState();
        });
}

void ModemManagerLine::WaitForModem()
{
    if (m_watchingModem)
        return;
    m_watchingModem = m_source.Connection().connect(Q(ModemManagerService), m_modemPath, Q(ModemInterface),
        QStringLiteral("StateChanged"), this, SLOT(OnModemStateChanged(int, int, uint)));
    m_wait->start(m_source.TimeLimits().ready);
    // The state may have moved on between the last reading and the watch.
    ReadModemState();
}

void ModemManagerLine::OnModemStateChanged(int, int, uint)
{
    if (m_progress && m_watchingModem)
        ReadModemState();
}

void ModemManagerLine::StopWatchingModem()
{
    m_wait->stop();
    if (m_watchingModem)
        m_source.Connection().disconnect(Q(ModemManagerService), m_modemPath, Q(ModemInterface),
            QStringLiteral("StateChanged"), this, SLOT(OnModemStateChanged(int, int, uint)));
    m_watchingModem = false;
}

void ModemManagerLine::CreateCall()
{
    m_callRequested = true;
    QDBusMessage create = Method(m_modemPath, VoiceInterface, "CreateCall");
    create << QVariantMap { { QStringLiteral("number"), QString::fromStdString(m_number) } };
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().reply;
    const QString modemPath = m_modemPath;
    AsyncDBusCall(m_source.Connection(), create, limit, this,
        [this, attempt, limit, modemPath](const QDBusMessage& reply) {
            const QString callPath
                = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? reply.arguments().front().value<QDBusObjectPath>().path()
                : QString();
            if (!Current(attempt)) {
                // Hung up (or the modem left) while the call was made: it is
                // never started, only deleted.
                if (!callPath.isEmpty())
                    DeleteCallObject(modemPath, callPath);
                return;
            }
            if (callPath.isEmpty()) {
                Failed(reply, limit);
                return;
            }
            m_callPath = callPath;
            if (m_source.Connection().connect(Q(ModemManagerService), m_callPath, Q(CallInterface),
                    QStringLiteral("StateChanged"), this, SLOT(OnCallStateChanged(int, int, uint))))
                m_watchedCall = m_callPath;
            StartCall();
        });
}

void ModemManagerLine::StartCall()
{
    m_startSent = true;
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().start;
    AsyncDBusCall(m_source.Connection(), Method(m_callPath, CallInterface, "Start"), limit, this,
        [this, attempt, limit](const QDBusMessage& reply) {
            if (!Current(attempt))
                return;
            if (reply.type() == QDBusMessage::ReplyMessage) {
                ReadCallState();
                return;
            }
            const CallEnd end = MobileCallEndOfStartError(reply.errorName().toStdString());
            if (end == CallEnd::None) {
                Failed(reply, limit);
                return;
            }
            // The network's answer to the dial (busy, no answer): the call
            // was placed, whether or not the dialling was reported first.
            m_progress->Dialling();
            m_progress->Ended(end);
            AfterReport();
        });
}

void ModemManagerLine::ReadCallState()
{
    const unsigned attempt = m_attempt;
    const int limit = m_source.TimeLimits().reply;
    AsyncDBusCall(m_source.Connection(), GetAll(m_callPath, CallInterface), limit, this,
        [this, attempt](const QDBusMessage& reply) {
            if (!Current(attempt) || reply.type() != QDBusMessage::ReplyMessage)
                return; // the signals still report the call
            const QVariantMap properties = Properties(reply);
            ReportMobileCallState(*m_progress, properties.value(QStringLiteral("State"), 0).toInt(),
                properties.value(QStringLiteral("StateReason"), 0).toInt());
            AfterReport();
        });
}

void ModemManagerLine::OnCallStateChanged(int, int newState, uint reason)
{
    if (!m_progress)
        return;
    ReportMobileCallState(*m_progress, newState, static_cast<int>(reason));
    AfterReport();
}

void ModemManagerLine::HangUp()
{
    if (!m_progress)
        return;
    const QString callPath = m_callPath;
    const QString modemPath = m_modemPath;
    m_callPath.clear(); // deleted below, once hung up
    m_progress->Ended(CallEnd::HungUpHere);
    AfterReport();
    if (callPath.isEmpty())
        return;
    const int limit = m_source.TimeLimits().reply;
    AsyncDBusCall(m_source.Connection(), Method(callPath, CallInterface, "Hangup"), limit, this,
        [this, callPath, modemPath](const QDBusMessage&) {
            // Whatever the answer (the far end may have hung up first), the
            // call object goes.
            DeleteCallObject(modemPath, callPath);
        });
}

void ModemManagerLine::OnModemRemoved(const QString& objectPath)
{
    if (!m_progress || objectPath != m_modemPath)
        return;
    m_callPath.clear(); // went with the modem
    m_progress->Ended(CallEnd::LineGone, ModemGoneMessage(m_name));
    AfterReport();
}

void ModemManagerLine::Failed(const QDBusMessage& error, int timeoutMs, RefusalMessage refusal)
{
    const QString name = error.errorName();
    if (IsDBusTimeout(error)) {
        Fail(ModemManagerTimeoutMessage((timeoutMs + 999) / 1000));
    } else if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoServer")) {
        Fail(NoModemManagerMessage());
    } else if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface")) {
        Fail(ModemGoneMessage(m_name));
    } else {
        Fail(refusal(m_name, error.errorMessage().toStdString()));
    }
}

void ModemManagerLine::Fail(std::string message)
{
    if (!m_progress)
        return;
    if (m_progress->WasPlaced())
        m_progress->Ended(CallEnd::NetworkError, std::move(message));
    else
        m_progress->NotPlaced(std::move(message));
    AfterReport();
}

void ModemManagerLine::AfterReport()
{
    if (!m_progress || m_progress->State() != CallState::Ended)
        return;
    m_progress = nullptr;
    ++m_attempt; // answers still on their way belong to no call
    StopWatchingModem();
    if (!m_watchedCall.isEmpty())
        m_source.Connection().disconnect(Q(ModemManagerService), m_watchedCall, Q(CallInterface),
            QStringLiteral("StateChanged"), this, SLOT(OnCallStateChanged(int, int, uint)));
    m_watchedCall.clear();
    if (!m_callPath.isEmpty()) {
        DeleteCallObject(m_modemPath, m_callPath);
        m_callPath.clear();
    }
}

void ModemManagerLine::DeleteCallObject(const QString& modemPath, const QString& callPath)
{
    QDBusMessage remove = Method(modemPath, VoiceInterface, "DeleteCall");
    remove << QVariant::fromValue(QDBusObjectPath(callPath));
    // Nobody waits for the answer: a call object left behind is
    // ModemManager's to drop, and the next dial makes its own.
    AsyncDBusCall(
        m_source.Connection(), remove, m_source.TimeLimits().reply, this, [](const QDBusMessage&) {});
}

} // namespace tellaro::ipc
