#pragma once

#include <QObject>

#include <cstdint>
#include <string>

class QSocketNotifier;

namespace tellaro::ipc {

class StreamSocket;

// A local (Unix-domain) socket that listens in a folder, reachable by this
// user only: the socket file is made owner-only before it takes any
// connection, so there is no moment at which another user could connect.
// Accepting never blocks: the socket is non-blocking and each notification
// takes the connections waiting then.
class LocalSocketServer : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Listening,
        InUse, // a socket (or other file) is already at the path
        Failed, // no socket, the path is too long, or it cannot be made
    };

    explicit LocalSocketServer(QObject* parent = nullptr);
    // Stops listening and removes the socket file it made (not one that has
    // taken its place since).
    ~LocalSocketServer() override;

    Outcome Listen(const std::string& path);
    // Removes what is at the path (a socket left by a process that ended).
    static bool Remove(const std::string& path);

signals:
    // A connection came; the receiver owns it (its parent is this server
    // until the receiver gives it another).
    void Accepted(tellaro::ipc::StreamSocket* connection);

private:
    void Accept();
    void Close();

    int m_fd = -1;
    std::string m_path;
    // The socket file made, to remove only that one.
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tellaro::ipc
