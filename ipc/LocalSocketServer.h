#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace tellaro::ipc {

class StreamSocket;

// A local socket that listens, reachable by this user only: on Linux a
// Unix-domain socket at a path, made owner-only before it takes any
// connection, so there is no moment at which another user could connect; on
// Windows a named pipe whose security descriptor lets in this user alone.
//
// What a caller may rely on:
// - Accepting never blocks, and a storm of connections cannot hold the event
//   loop: each notification takes at most AcceptedAtOnce of them, the next
//   notification the next ones; beyond WaitingAtMost waiting, the system
//   refuses them.
// - Out of descriptors (another part of the program holding them all), the
//   server stops taking connections for PauseMilliseconds instead of being
//   woken again at once; the connections waiting then are taken afterwards.
class LocalSocketServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int AcceptedAtOnce = 4;
    // Connections the system keeps waiting to be taken; more are refused.
    static constexpr int WaitingAtMost = 16;
    static constexpr int PauseMilliseconds = 200;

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
    // Windows removes a pipe with its last handle: there it does nothing.
    static bool Remove(const std::string& path);

signals:
    // A connection came; the receiver owns it (its parent is this server
    // until the receiver gives it another).
    void Accepted(tellaro::ipc::StreamSocket* connection);

private:
    struct Listener;

    void Accept();
    void Close();

    std::unique_ptr<Listener> m_listener;
};

} // namespace tellaro::ipc
