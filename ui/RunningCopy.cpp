#include "ui/RunningCopy.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace tellaro::ui {

namespace {

constexpr qint64 MaxLinkBytes = 4096;
// A client that connects and sends no whole line is dropped after this.
constexpr int ClientMilliseconds = 2000;
const QByteArray Taken = QByteArrayLiteral("taken\n");

int Remaining(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

} // namespace

QString RunningCopy::ChannelName(const std::string& programFolder)
{
    // The runtime folder is the user's own (Qt checks its owner and makes it
    // 0700 where XDG_RUNTIME_DIR is not set), so the name needs no user in it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    QString folder = QString::fromStdString(programFolder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty())
        folder = canonical;
    const QByteArray hash
        = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QDir(runtime).filePath(QStringLiteral("tellaro-") + QString::fromLatin1(hash));
}

bool RunningCopy::HandOver(const QString& channel, const QString& link)
{
    const QByteArray bytes = link.toUtf8();
    if (channel.isEmpty() || bytes.size() >= MaxLinkBytes || bytes.contains('\n'))
        return false;
    const QDeadlineTimer deadline(HandOverMilliseconds);
    QLocalSocket socket;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(Remaining(deadline)))
        return false;
    socket.write(bytes + '\n');
    if (!socket.waitForBytesWritten(Remaining(deadline)))
        return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(Remaining(deadline)))
            return false;
        answer += socket.read(Taken.size());
    }
    return answer == Taken;
}

bool RunningCopy::Listening(const QString& channel)
{
    if (channel.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(channel);
    return socket.waitForConnected(HandOverMilliseconds / 4);
}

RunningCopy::RunningCopy(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &RunningCopy::TakeConnection);
}

RunningCopy::~RunningCopy() = default;

bool RunningCopy::Listen(const QString& channel)
{
    if (channel.isEmpty())
        return false;
    // Listening would put a new socket in place of the running copy's.
    if (Listening(channel))
        return false;
    if (m_server->listen(channel))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(channel);
    return m_server->listen(channel);
}

void RunningCopy::TakeConnection()
{
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        QTimer::singleShot(ClientMilliseconds, client, [client] { client->abort(); });
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            if (!client->canReadLine()) {
                if (client->bytesAvailable() >= MaxLinkBytes)
                    client->abort();
                return;
            }
            const QByteArray line = client->readLine(MaxLinkBytes);
            client->write(Taken);
            client->disconnectFromServer();
            emit LinkReceived(QString::fromUtf8(line.chopped(line.endsWith('\n') ? 1 : 0)));
        });
    }
}

} // namespace tellaro::ui
