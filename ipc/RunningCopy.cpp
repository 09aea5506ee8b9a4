#include "ipc/RunningCopy.h"

#include "dialer/LinkLineReader.h"
#include "ipc/LocalSocketServer.h"
#include "ipc/StreamSocket.h"

#include "core/FileSystem.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tellaro::ipc {

namespace {

// A client that connects and sends no whole line is dropped after this.
constexpr int ClientMilliseconds = 2000;
const QByteArray Taken = QByteArrayLiteral("taken\n");

QString Hashed(const QString& text)
{
    return QStringLiteral("tellaro-")
        + QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

#ifndef _WIN32
// The folder the channel of this user is in; empty when there is none.
QString RuntimeFolder()
{
    // The runtime folder is the user's own (Qt checks its owner and makes it
    // 0700 where XDG_RUNTIME_DIR is not set).
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    // Qt refuses one that another user holds (in a shared /tmp another user
    // may make it first): then a folder in the user's home that only the
    // user may enter, which nobody else can make or plant.
    const char* home = std::getenv("HOME");
    if (!home || *home != '/')
        return {};
    const std::string fallback = std::string(home) + "/.cache/tellaro-runtime";
    if (!MakePrivateFolder(fallback))
        return {};
    static bool said = false;
    if (!said) {
        said = true;
        std::fprintf(stderr,
            "Tellaro: the runtime folder is not this user's own; links are handed between copies through %s "
            "instead.\n",
            fallback.c_str());
    }
    return QString::fromStdString(fallback);
}
#endif

} // namespace

QString RunningCopy::ChannelName(const std::string& programFolder)
{
    // Every name of the folder (through a link, with a '/' at its end) is one channel.
    std::string folder = CanonicalPath(programFolder);
    if (folder.empty())
        folder = programFolder;
#ifdef _WIN32
    // A named pipe: pipe names are the whole machine's, so the name holds
    // the user (their profile folder) beside the program folder, whose case
    // does not count. The pipe itself lets in its user alone.
    return Hashed(QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toLower() + QLatin1Char('\n')
        + QString::fromStdString(folder).toLower());
#else
    // The runtime folder is the user's own, so the name needs no user in it.
    const QString runtime = RuntimeFolder();
    if (runtime.isEmpty())
        return {};
    const QString name = Hashed(QString::fromStdString(folder));
    return runtime.endsWith(u'/') ? runtime + name : runtime + u'/' + name;
#endif
}

bool RunningCopy::HandOver(const QString& channel, const QString& link)
{
    const QByteArray bytes = link.toUtf8();
    if (channel.isEmpty() || static_cast<std::size_t>(bytes.size()) >= LinkLineReader::MaxLineBytes
        || bytes.contains('\n'))
        return false;
    // Nothing else to do before the link is taken: waits, by the deadline.
    const QDeadlineTimer deadline(HandOverMilliseconds);
    StreamSocket socket(StreamSocket::Driven::ByWaits);
    socket.ConnectToPath(channel.toStdString());
    if (!socket.WaitForConnected(deadline))
        return false;
    socket.Write(bytes + '\n');
    if (!socket.WaitForBytesWritten(deadline))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < Taken.size()) {
        if (!socket.WaitForReadyRead(deadline))
            return false;
        answer += socket.ReadAll();
    }
    return answer == Taken;
}

bool RunningCopy::Listening(const QString& channel)
{
    if (channel.isEmpty())
        return false;
    StreamSocket socket(StreamSocket::Driven::ByWaits);
    socket.ConnectToPath(channel.toStdString());
    return socket.WaitForConnected(QDeadlineTimer(HandOverMilliseconds / 4));
}

RunningCopy::RunningCopy(QObject* parent)
    : QObject(parent)
    , m_server(new LocalSocketServer(this))
{
    connect(m_server, &LocalSocketServer::Accepted, this, &RunningCopy::TakeConnection);
}

RunningCopy::~RunningCopy() = default;

bool RunningCopy::Listen(const QString& channel)
{
    if (channel.isEmpty())
        return false;
    // Listening would put a new socket in place of the running copy's.
    if (Listening(channel))
        return false;
    const std::string path = channel.toStdString();
    const LocalSocketServer::Outcome outcome = m_server->Listen(path);
    if (outcome == LocalSocketServer::Outcome::Listening)
        return true;
    if (outcome != LocalSocketServer::Outcome::InUse)
        return false;
    LocalSocketServer::Remove(path);
    return m_server->Listen(path) == LocalSocketServer::Outcome::Listening;
}

void RunningCopy::TakeConnection(StreamSocket* client)
{
    // A copy started with a link says what it has at once: a few clients at
    // a time are plenty, and one process holding many connections open must
    // not run this one out of descriptors. One over the limit is closed now.
    if (m_clients >= MaxClients) {
        client->Abort();
        client->deleteLater();
        return;
    }
    ++m_clients;
    client->setParent(this);
    // Its place is free again as soon as it ends, not only once it is gone.
    auto counted = std::make_shared<bool>(true);
    const auto drop = [this, client, counted] {
        if (*counted) {
            *counted = false;
            --m_clients;
        }
        client->Abort();
        client->deleteLater();
    };
    connect(client, &StreamSocket::Disconnected, this, drop);
    QTimer::singleShot(ClientMilliseconds, client, drop);
    // What arrived so far of the client's line.
    auto line = std::make_shared<LinkLineReader>();
    connect(client, &StreamSocket::ReadyRead, this, [this, client, line, drop] {
        if (line->Current() != LinkLineReader::State::Reading)
            return; // answered already: the rest is not read
        const QByteArray bytes = client->ReadAll();
        switch (line->Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        case LinkLineReader::State::Reading:
            return;
        case LinkLineReader::State::TooLong:
            drop();
            return;
        case LinkLineReader::State::Complete:
            // The copy that handed the link over closes once it has read the
            // answer (or its place is freed when its time is up): the server
            // end of a Windows pipe that closed first would discard an answer
            // not read yet.
            client->Write(Taken);
            emit LinkReceived(QString::fromStdString(line->Link()));
            return;
        }
    });
}

} // namespace tellaro::ipc
