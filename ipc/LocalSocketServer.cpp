#include "ipc/LocalSocketServer.h"

#include "ipc/StreamSocket.h"

#include "core/FileSystem.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace tellaro::ipc {

LocalSocketServer::LocalSocketServer(QObject* parent)
    : QObject(parent)
{ }

LocalSocketServer::~LocalSocketServer()
{
    Close();
}

LocalSocketServer::Outcome LocalSocketServer::Listen(const std::string& path)
{
    Close();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return Outcome::Failed;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Outcome::Failed;
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const bool inUse = errno == EADDRINUSE;
        Close();
        return inUse ? Outcome::InUse : Outcome::Failed;
    }
    m_path = path;
    if (const std::optional<FileIdentity> made = IdentifyName(path)) {
        m_device = made->device;
        m_inode = made->index;
    }
    // Bound but not listening, the socket refuses every connection: made
    // owner-only now, it is never reachable by another user, whatever the
    // umask made of it.
    if (::chmod(path.c_str(), S_IRWXU) != 0 || ::listen(m_fd, SOMAXCONN) != 0) {
        Close();
        return Outcome::Failed;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalSocketServer::Accept);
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
    while (alive && m_fd >= 0) {
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            // A connection that went before it was taken, or an interrupted
            // call: the next one. No more waiting, or out of descriptors:
            // the next notification tries again.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        emit Accepted(new StreamSocket(client, this));
    }
}

void LocalSocketServer::Close()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // Only the socket this server made: one that took its place since (a
    // copy that found this one gone) stays.
    if (!m_path.empty()) {
        const std::optional<FileIdentity> there = IdentifyName(m_path);
        if (there && there->device == m_device && there->index == m_inode)
            RemoveFile(m_path);
    }
    m_path.clear();
    m_device = 0;
    m_inode = 0;
}

} // namespace tellaro::ipc
