#pragma once

// The real ModemManager in its test mode, for the tests of Tellaro's
// ModemManager client: a private D-Bus daemon, ModemManager on it
// (--test-session --test-enable --test-no-udev), and a scripted modem on an
// abstract Unix socket (at_modem_responder.py) that ModemManager takes as the
// AT port of a modem through its Test interface. Each object starts its
// process and ends it when it goes; nothing touches a device. Qt only
// (QProcess, QtDBus): for the ui tests.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tellaro::test {

// Runs the event loop until done() holds or timeoutMs passed; done()'s last
// answer.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline void EndProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A D-Bus daemon of its own (the session configuration), on a socket only
// this test knows.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(10000)) {
            ADD_FAILURE() << "dbus-daemon did not start (Debian: dbus)";
            return;
        }
        QDeadlineTimer deadline(30000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty())
            ADD_FAILURE() << "dbus-daemon printed no address";
    }
    ~PrivateBus() { EndProcess(m_daemon); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& Address() const { return m_address; }

    // A new connection of this process to the bus, under a name of its own.
    QDBusConnection Connect()
    {
        return QDBusConnection::connectToBus(
            m_address, QStringLiteral("tellaro-test-") + QUuid::createUuid().toString());
    }

private:
    QProcess m_daemon;
    QString m_address;
};

// ModemManager on a private bus, with its Test interface.
class TestModemManager
{
public:
    TestModemManager(PrivateBus& bus, const QString& logFile)
        : m_bus(bus.Connect())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(logFile);
        m_process.setStandardErrorFile(logFile);
        const QString program = QFile::exists(QStringLiteral("/usr/sbin/ModemManager"))
            ? QStringLiteral("/usr/sbin/ModemManager")
            : QStringLiteral("ModemManager");
        m_process.start(program,
            { QStringLiteral("--test-session"), QStringLiteral("--test-enable"),
                QStringLiteral("--test-no-udev"), QStringLiteral("--debug") });
        if (!m_process.waitForStarted(10000)) {
            ADD_FAILURE() << "ModemManager did not start (Debian: modemmanager)";
            return;
        }
        // It takes its name once it is ready for calls.
        const bool ready = WaitUntil(
            [&] {
                return m_bus.interface()
                           ->isServiceRegistered(QStringLiteral("org.freedesktop.ModemManager1"))
                           .value()
                    || m_process.state() == QProcess::NotRunning;
            },
            120000);
        if (!ready || m_process.state() == QProcess::NotRunning)
            ADD_FAILURE() << "ModemManager did not come on the bus; its log: " << logFile.toStdString();
    }
    ~TestModemManager() { EndProcess(m_process); }
    TestModemManager(const TestModemManager&) = delete;
    TestModemManager& operator=(const TestModemManager&) = delete;

    // Makes a modem of the generic plugin whose AT port is the abstract
    // socket port ("abstract:NAME"); profile names it in ModemManager's log.
    bool AddModem(const QString& profile, const QString& port)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ModemManager1"),
            QStringLiteral("/org/freedesktop/ModemManager1"),
            QStringLiteral("org.freedesktop.ModemManager1.Test"), QStringLiteral("SetProfile"));
        call << profile << QStringLiteral("generic") << QStringList { port };
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 30000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            ADD_FAILURE() << "SetProfile: " << reply.errorMessage().toStdString();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QDBusConnection& Bus() { return m_bus; }

private:
    QDBusConnection m_bus;
    QProcess m_process;
};

// The scripted modem and network (tests/support/at_modem_responder.py) on
// the abstract socket port, playing scenario with its options.
class AtModemResponder
{
public:
    AtModemResponder(const QString& port, const QString& folder, const QStringList& options)
        : m_log(folder + QStringLiteral("/responder.log"))
    {
        const QString ready = folder + QStringLiteral("/responder.ready");
        QFile::remove(ready);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral("python3"),
            QStringList { QStringLiteral(TELLARO_SOURCE_DIR "/tests/support/at_modem_responder.py"),
                QStringLiteral("--socket"), port, QStringLiteral("--ready"), ready, QStringLiteral("--log"),
                m_log }
                + options);
        if (!m_process.waitForStarted(10000) || !WaitUntil([&] { return QFile::exists(ready); }, 60000))
            ADD_FAILURE() << "the AT responder did not start listening";
    }
    ~AtModemResponder() { Stop(); }
    AtModemResponder(const AtModemResponder&) = delete;
    AtModemResponder& operator=(const AtModemResponder&) = delete;

    void Stop() { EndProcess(m_process); }
    bool Running() const { return m_process.state() != QProcess::NotRunning; }

    // What the responder logged so far: every command and answer, and what
    // the far end did ("far end answers", "this side hangs up", ...).
    std::string Log() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }

private:
    QString m_log;
    QProcess m_process;
};

} // namespace tellaro::test
