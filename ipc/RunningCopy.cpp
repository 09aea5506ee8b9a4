#include "ipc/RunningCopy.h"

#include "dialer/LinkLineReader.h"
#include "ipc/LocalSocketServer.h"
#include "ipc/StreamSocket.h"

#include "core/FileSystem.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace tellaro::ipc {

namespace {

// A client that connects and sends no whole line is dropped after this.
constexpr int ClientMilliseconds = 2000;
const QByteArray Taken = QByteArrayLiteral("taken\n");

} // namespace

QString RunningCopy::ChannelName(const std::string& programFolder)
{
    // The runtime folder is the user's own (Qt checks its owner and makes it
    // 0700 where XDG_RUNTIME_DIR is not set), so the name needs no user in it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    // Every name of the folder (through a link, with a '/' at its end) is one channel.
    std::string folder = CanonicalPath(programFolder);
    if (folder.empty())
        folder = programFolder;
    const QByteArray hash
        = QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256)
              .toHex()
              .left(24);
    const QString name = QStringLiteral("tellaro-") + QString::fromLatin1(hash);
    return runtime.endsWith(u'/') ? runtime + name : runtime + u'/' + name;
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
    client->setParent(this);
    connect(client, &StreamSocket::Disconnected, client, &QObject::deleteLater);
    QTimer::singleShot(ClientMilliseconds, client, [client] { client->deleteLater(); });
    // What arrived so far of the client's line.
    auto line = std::make_shared<LinkLineReader>();
    connect(client, &StreamSocket::ReadyRead, this, [this, client, line] {
        if (line->Current() != LinkLineReader::State::Reading)
            return; // answered already: the rest is not read
        const QByteArray bytes = client->ReadAll();
        switch (line->Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        case LinkLineReader::State::Reading:
            return;
        case LinkLineReader::State::TooLong:
            client->Abort();
            client->deleteLater();
            return;
        case LinkLineReader::State::Complete:
            client->Write(Taken);
            client->CloseAfterWriting();
            emit LinkReceived(QString::fromStdString(line->Link()));
            return;
        }
    });
}

} // namespace tellaro::ipc
