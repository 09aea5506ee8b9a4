#include "ipc/LocalSocketServer.h"

#include "ipc/StreamSocket.h"

#include "core/FileSystem.h"

#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace tellaro::ipc {

// The listening socket is the program's own, not QLocalServer's: Qt's removes
// the file at its path when it closes, whoever's socket it is by then, and
// closes for good when an accept fails for want of descriptors. Each
// connection it takes is a QLocalSocket.
struct LocalSocketServer::Listener
{
    int fd = -1;
    std::string path;
    // The socket file made, to remove only that one.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    QSocketNotifier* notifier = nullptr;
    QTimer* pause = nullptr;
};

LocalSocketServer::LocalSocketServer(QObject* parent)
    : QObject(parent)
    , m_listener(std::make_unique<Listener>())
{ }

LocalSocketServer::~LocalSocketServer()
{
    Close();
}

LocalSocketServer::Outcome LocalSocketServer::Listen(const std::string& path)
{
    Close();
    Listener& l = *m_listener;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return Outcome::Failed;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    l.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (l.fd < 0)
        return Outcome::Failed;
    if (::bind(l.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const bool inUse = errno == EADDRINUSE;
        Close();
        return inUse ? Outcome::InUse : Outcome::Failed;
    }
    l.path = path;
    if (const std::optional<FileIdentity> made = IdentifyName(path)) {
        l.device = made->device;
        l.inode = made->index;
    }
    // Bound but not listening, the socket refuses every connection: made
    // owner-only now, it is never reachable by another user, whatever the
    // umask made of it.
    // A short queue of connections waiting to be taken: a storm of them is
    // refused by the system once it is full, instead of queueing thousands
    // that a link would wait behind.
    if (::chmod(path.c_str(), S_IRWXU) != 0 || ::listen(l.fd, WaitingAtMost) != 0) {
        Close();
        return Outcome::Failed;
    }
    l.notifier = new QSocketNotifier(l.fd, QSocketNotifier::Read, this);
    connect(l.notifier, &QSocketNotifier::activated, this, &LocalSocketServer::Accept);
    l.pause = new QTimer(this);
    l.pause->setSingleShot(true);
    connect(l.pause, &QTimer::timeout, this, [this] {
        if (m_listener->notifier)
            m_listener->notifier->setEnabled(true);
    });
    return Outcome::Listening;
}

bool LocalSocketServer::Remove(const std::string& path)
{
    RemoveFile(path);
    return !IdentifyName(path);
}

void LocalSocketServer::Accept()
{
    QPointer<LocalSocketServer> alive(this);
    // A few at a time: the notifier is level-triggered, so the connections
    // still waiting wake the next round of the event loop, after the window's
    // own events.
    for (int taken = 0; alive && m_listener->fd >= 0 && taken < AcceptedAtOnce; ++taken) {
        const int client = ::accept4(m_listener->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue; // a connection that went before it was taken: the next one
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The waiting connection stays waiting; woken again at once,
                // the loop would do nothing else.
                m_listener->notifier->setEnabled(false);
                m_listener->pause->start(PauseMilliseconds);
            }
            return;
        }
        auto* socket = new QLocalSocket;
        if (!socket->setSocketDescriptor(client, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            delete socket;
            ::close(client);
            continue;
        }
        emit Accepted(new StreamSocket(socket, this));
    }
}

void LocalSocketServer::Close()
{
    Listener& l = *m_listener;
    if (l.notifier) {
        l.notifier->setEnabled(false);
        l.notifier->deleteLater();
        l.notifier = nullptr;
    }
    if (l.pause) {
        l.pause->stop();
        l.pause->deleteLater();
        l.pause = nullptr;
    }
    if (l.fd >= 0) {
        ::close(l.fd);
        l.fd = -1;
    }
    // Only the socket this server made: one that took its place since (a
    // copy that found this one gone) stays.
    if (!l.path.empty()) {
        const std::optional<FileIdentity> there = IdentifyName(l.path);
        if (there && there->device == l.device && there->index == l.inode)
            RemoveFile(l.path);
    }
    l.path.clear();
    l.device = 0;
    l.inode = 0;
}

} // namespace tellaro::ipc
