#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>

#include <cstdint>
#include <string>

class QIODevice;
class QLocalSocket;
class QTcpSocket;

namespace tellaro::ipc {

// One stream connection: TCP to a numeric address on this computer
// (baresip's control port), or a local socket (the channel between two
// copies: a Unix-domain socket at a path on Linux, a named pipe on Windows).
// Qt Network's sockets underneath (QTcpSocket, QLocalSocket), which work the
// same way on both systems; no proxy is ever asked.
//
// What a caller may rely on:
// - No call blocks, except the Wait ones and FlushAndClose, and those never
//   longer than their deadline. A peer that floods is read as it comes, one
//   notification at a time, so the event loop keeps its turn.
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
    // Takes a connection a server accepted (it becomes this socket's child).
    StreamSocket(QLocalSocket* accepted, QObject* parent);
    // Closes the connection at once, unsent bytes or not.
    ~StreamSocket() override;

    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    // Starts connecting: host a numeric IPv4 or IPv6 address, path a local
    // socket's (on Windows a pipe's name). Either ends in Connected or
    // ConnectFailed.
    void ConnectToHost(const std::string& host, std::uint16_t port);
    void ConnectToPath(const std::string& path);

    bool IsConnected() const { return m_state == State::Connected; }

    // Queues bytes, sent in order as the connection takes them (after it is
    // up, when it is still being made).
    void Write(const QByteArray& bytes);
    // Sends what is queued, then closes (Disconnected follows): a graceful
    // end for a peer that is to read everything. (Windows discards what the
    // peer of an accepted pipe has not read yet when the server end closes:
    // there the peer should be the one to close.)
    void CloseAfterWriting();
    // What has arrived and has not been read yet; still there after the
    // connection ended.
    QByteArray ReadAll();
    qint64 BytesAvailable() const;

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

    // A new device for a new connection; the old one, if any, is let go.
    void Open(QIODevice* device);
    void Watch();
    // The address could not be used: reported from the event loop.
    void FailLater();
    // The device's signals, taken from the event loop (never inside a call
    // on this socket) and only for the connection they belong to.
    void OnConnected();
    void OnReadyRead();
    void OnEnded();
    void OnError();
    // Moves what the device holds into m_input: true when there was some.
    bool Drain();
    // Hands what was queued before the connection came up to the device.
    void SendQueued();
    void Disconnect();
    void LetGo();
    // Ends an established connection and signals it (when driven by events).
    void EndConnection();
    bool DeviceConnected() const;
    // Neither connected nor closing: the connection has ended.
    bool DeviceGone() const;
    bool WaitDeviceConnected(int milliseconds);

    Driven m_driven;
    State m_state = State::Unconnected;
    bool m_closeAfterWriting = false;
    // Which connection a queued signal belongs to: one that came for a device
    // let go since is dropped.
    quint64 m_generation = 0;
    QIODevice* m_device = nullptr;
    QTcpSocket* m_tcp = nullptr;
    QLocalSocket* m_local = nullptr;
    QByteArray m_input;
    // What was written before the connection came up.
    QByteArray m_output;
};

} // namespace tellaro::ipc
