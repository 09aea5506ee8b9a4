#pragma once

#include "support/TempFolder.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <fstream>
#include <string>

namespace tellaro::test {

// A free TCP port on 127.0.0.1 (free when asked: the system hands it out
// again only after the ports it has not handed out yet).
inline quint16 FreeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// The real baresip on loopback, with a private config folder: SIP on
// 127.0.0.1:sipPort, its control port (ctrl_tcp) on 127.0.0.1:controlPort, one
// account that never registers. No sound device: the sound it sends is
// baresip's sine source, what it plays goes to its bridge device and into
// files in the folder (sndfile). Stopped with the object.
//
// account: the account line, e.g. "<sip:200@127.0.0.1:5062>;regint=0" (a
// caller whose account's domain is the callee's address dials a plain number
// straight to the callee; ";answermode=manual" waits for "accept").
// controlHost: where the control port listens ("0.0.0.0": on every address).
class BaresipProcess
{
public:
    BaresipProcess(quint16 sipPort, quint16 controlPort, const std::string& account,
        const std::string& controlHost = "127.0.0.1")
        : m_controlPort(controlPort)
    {
        std::string dir = m_folder.Path();
        std::ofstream(dir + "config") << "poll_method\tepoll\n"
                                      << "sip_listen\t127.0.0.1:" << sipPort << "\n"
                                      << "call_local_timeout\t120\n"
                                      << "audio_player\taubridge," << dir << "\n"
                                      << "audio_alert\taubridge," << dir << "\n"
                                      << "audio_source\tausine,440\n"
                                      << "ausrc_srate\t48000\nausrc_channels\t2\n"
                                      << "module_path\t/usr/lib/baresip/modules\n"
                                      << "module\tg711.so\nmodule\tausine.so\nmodule\taubridge.so\n"
                                      << "module\tsndfile.so\nsnd_path\t" << dir << "\n"
                                      << "module_tmp\taccount.so\n"
                                      << "module_app\tmenu.so\nmodule_app\tctrl_tcp.so\n"
                                      << "ctrl_tcp_listen\t" << controlHost << ":" << controlPort << "\n";
        std::ofstream(dir + "accounts") << account << "\n";
        std::ofstream(dir + "contacts");
        m_process.setProgram("baresip");
        m_process.setArguments({ "-f", QString::fromStdString(dir) });
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(QString::fromStdString(dir + "baresip.log"));
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.start();
    }

    ~BaresipProcess() { Stop(); }

    // True once the control port accepts connections (the process runs).
    bool WaitReady(int ms = 20000)
    {
        if (!m_process.waitForStarted(ms))
            return false;
        return QTest::qWaitFor(
                   [this] {
                       if (m_process.state() != QProcess::Running)
                           return true;
                       QTcpSocket probe;
                       probe.connectToHost(QHostAddress::LocalHost, m_controlPort);
                       bool up = probe.waitForConnected(200);
                       probe.abort();
                       return up;
                   },
                   ms)
            && m_process.state() == QProcess::Running;
    }

    // Ends baresip as a user would (SIGTERM), waiting for it.
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    quint16 ControlPort() const { return m_controlPort; }

    std::string Log() const
    {
        std::ifstream in(m_folder.Path() + "baresip.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    TempFolder m_folder;
    quint16 m_controlPort;
    QProcess m_process;
};

// The test's own hand on a baresip's control port, independent of the code
// under test: Qt's JSON, a plain netstring split. Used to make the callee
// answer, reject or hang up.
class BaresipControl
{
public:
    bool Connect(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(5000))
            return false;
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { Read(); });
        return true;
    }

    void Command(const QString& command, const QString& params = {})
    {
        QJsonObject json { { "command", command }, { "token", "test" } };
        if (!params.isEmpty())
            json["params"] = params;
        QByteArray body = QJsonDocument(json).toJson(QJsonDocument::Compact);
        m_socket.write(QByteArray::number(body.size()) + ":" + body + ",");
        m_socket.flush();
    }

    // Waits for an event of this type (seen since the last wait for it).
    bool WaitForEvent(const QString& type, int ms = 20000)
    {
        bool seen = QTest::qWaitFor([&] { return m_events.contains(type); }, ms);
        m_events.removeAll(type);
        return seen;
    }

private:
    void Read()
    {
        m_buffer += m_socket.readAll();
        for (;;) {
            int colon = m_buffer.indexOf(':');
            if (colon < 0)
                return;
            int length = m_buffer.left(colon).toInt();
            if (m_buffer.size() < colon + 1 + length + 1)
                return;
            QJsonObject message = QJsonDocument::fromJson(m_buffer.mid(colon + 1, length)).object();
            m_buffer.remove(0, colon + 1 + length + 1);
            if (message.contains("event"))
                m_events.append(message.value("type").toString());
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QStringList m_events;
};

} // namespace tellaro::test
