#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>

#include <cstdint>
#include <string>

class QSocketNotifier;

namespace tellaro::ipc {

// One stream connection over a POSIX socket: TCP to a numeric address on
// this computer (baresip's control port), or a local socket in a folder
// (the channel between two copies). Qt Network would do the same, but loading
// it and the libraries it brings costs every start of the program more than
// these two small connections are worth.
//
// What a caller may rely on:
// - No call blocks, except the Wait ones and FlushAndClose, and those never
//   longer than their deadline. The socket is non-blocking; an interrupted
//   system call (EINTR) is tried again. A peer that floods is read 64 KiB a
//   notification, so the event loop keeps its turn.
// - Driven by events (the default), everything arrives through the signals on
//   the owner's thread, never from inside a call on the socket: a connection
//   that fails at once is reported from the event loop too. Driven by waits,
//   the socket uses no notifier or timer (so no event loop, and any thread
//   will do) and nothing is signalled: the Wait calls read and write.
// - Writing to a connection the peer has closed ends it as Disconnected; it
//   never raises SIGPIPE.
// - A receiver may Abort the socket, or deleteLater it, from inside any
//   signal.
// - Time limits are the caller's: a peer that never answers is the caller's
//   timer's to end.
class StreamSocket : public QObject
{
    Q_OBJECT
public:
    enum class Driven
    {
        ByEvents, // notifiers on the owner's thread: the window's
        ByWaits, // the Wait calls only: a process with nothing else to do
    };

    explicit StreamSocket(Driven driven = Driven::ByEvents, QObject* parent = nullptr);
    // Takes a connection a server accepted (made non-blocking here).
    StreamSocket(int descriptor, QObject* parent);
    // Closes the connection at once, unsent bytes or not.
    ~StreamSocket() override;

    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    // Starts connecting: host a numeric IPv4 or IPv6 address, path a local
    // socket's. Either ends in Connected or ConnectFailed.
    void ConnectToHost(const std::string& host, std::uint16_t port);
    void ConnectToPath(const std::string& path);

    bool IsConnected() const { return m_state == State::Connected; }

    // Queues bytes, sent in order as the connection takes them (after it is
    // up, when it is still being made).
    void Write(const QByteArray& bytes);
    // Sends what is queued, then closes (Disconnected follows): a graceful
    // end for a peer that is to read everything.
    void CloseAfterWriting();
    // What has arrived and has not been read yet; still there after the
    // connection ended.
    QByteArray ReadAll();
    qint64 BytesAvailable() const { return m_input.size(); }

    // Closes at once and signals nothing more.
    void Abort();
    // For an end without an event loop to come (the program ends): drops
    // what arrived unread (unread input would make the close a reset, which
    // may lose the last bytes sent), sends what is queued, waiting for the
    // connection to come up first if need be, then closes. Waits no longer
    // than the deadline.
    void FlushAndClose(QDeadlineTimer deadline);

    // The waits of a socket driven by waits. Each returns by the deadline.
    bool WaitForConnected(QDeadlineTimer deadline);
    // True once all that was queued is sent.
    bool WaitForBytesWritten(QDeadlineTimer deadline);
    // True when more bytes arrived (ReadAll has them); false at the deadline
    // or when the connection ended.
    bool WaitForReadyRead(QDeadlineTimer deadline);

signals:
    void Connected();
    // Refused, nothing listening, or the address cannot be used.
    void ConnectFailed();
    void ReadyRead();
    // An established connection ended: the peer closed or reset it, a write
    // failed, or CloseAfterWriting finished. What arrived before is still
    // readable.
    void Disconnected();

private:
    enum class State
    {
        Unconnected,
        Connecting,
        Connected,
        Closed,
    };
    enum class Wanted
    {
        Read,
        Write,
    };

    void Open(int family);
    void StartConnecting(const void* address, unsigned length);
    // The address could not be used: reported from the event loop.
    void FailLater();
    void Watch();
    void Readable();
    void Writable();
    // Takes the connection's outcome once it is writable: false when it failed.
    bool FinishConnecting();
    // Receives what there is, at most a bounded amount, so that a flooding
    // peer cannot hold the thread: false when the connection ended.
    bool Receive(bool& received);
    // Sends what the socket takes now: false when the connection ended.
    bool Send();
    void CloseDescriptor();
    // Ends an established connection and signals it (when driven by events).
    void EndConnection();
    // poll() for one descriptor until the deadline, EINTR tried again.
    bool Poll(Wanted wanted, QDeadlineTimer deadline);

    Driven m_driven;
    int m_fd = -1;
    State m_state = State::Unconnected;
    bool m_closeAfterWriting = false;
    QByteArray m_input;
    QByteArray m_output;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
};

} // namespace tellaro::ipc
