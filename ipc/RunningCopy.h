#pragma once

#include <QObject>
#include <QString>

#include <string>

namespace tellaro::ipc {

class LocalSocketServer;
class StreamSocket;

// The channel through which a copy of Tellaro started with a phone link hands
// the link to the copy already running on the same program folder for the
// same user: on Linux a local socket in the user's runtime folder
// (XDG_RUNTIME_DIR, or a folder only the user may enter: where Qt's is
// another user's, ~/.cache/tellaro-runtime, said once on standard error), on
// Windows a named pipe; either open to the user only. The running copy
// listens; a copy started with a link tries to hand it over first and ends
// when that worked.
class RunningCopy : public QObject
{
    Q_OBJECT
public:
    // How long a copy started with a link waits, in all, for the running copy
    // to take the link before it starts by itself.
    // Three seconds: a Windows copy answers through its named pipe more
    // slowly than a Linux one through its socket, above all on a loaded
    // machine, and a second window for a link is worse than the wait.
    static constexpr int HandOverMilliseconds = 3000;
    // How many connections the listening copy serves at once; more are
    // closed as they come.
    static constexpr int MaxClients = 4;

    // The channel of a program folder (ending with a separator) for the user
    // running this process; empty when the user has no runtime folder.
    static QString ChannelName(const std::string& programFolder);

    // Hands the link to the copy listening on the channel and waits for it to
    // be taken: true when it was. Never waits longer than HandOverMilliseconds.
    static bool HandOver(const QString& channel, const QString& link);
    // Whether a copy listens on the channel (connects, sends nothing).
    static bool Listening(const QString& channel);

    explicit RunningCopy(QObject* parent = nullptr);
    ~RunningCopy() override;

    // Listens on the channel unless another copy does; a socket left by a
    // copy that ended without removing it is replaced. False when this copy
    // does not listen.
    bool Listen(const QString& channel);

signals:
    // A link another copy handed over (fewer than 4096 bytes, as sent: LinkLineReader).
    void LinkReceived(const QString& link);

private:
    void TakeConnection(StreamSocket* client);

    LocalSocketServer* m_server;
    int m_clients = 0;
};

} // namespace tellaro::ipc
