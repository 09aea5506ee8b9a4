/*
 * Carries one stream connection at a time over a Qt TCP or local socket, driven either by queued
 * signals or by blocking waits. Open puts the device in place, Watch ties its signals to the On
 * handlers, and these move m_state and pass arrived bytes through m_input; the Wait calls do that
 * work directly. Bytes written before the connection is up gather in m_output until SendQueued
 * hands them over. LetGo raises m_generation, and every queued handler or timer compares the
 * number it was made with, so one left from an earlier device does nothing.
 */
#include "ipc/StreamSocket.h"

#include <QHostAddress>
#include <QLocalSocket>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace tellaro::ipc {

namespace {

// A Qt wait takes milliseconds as an int, -1 for no limit.
int Milliseconds(QDeadlineTimer deadline)
{
    const qint64 remaining = deadline.remainingTime();
    // remainingTime is negative only for a deadline that never expires; an expired one gives 0,
    // which polls once.
    if (remaining < 0)
        return -1;
    // Capped to fit an int: 1 << 30 ms is about 12 days, so a longer deadline is waited for in
    // pieces by the loops that check it again.
    return static_cast<int>(std::min<qint64>(remaining, 1 << 30));
}

} // namespace

StreamSocket::StreamSocket(Driven driven, QObject* parent)
    : QObject(parent)
    , m_driven(driven)
{ }

StreamSocket::StreamSocket(QLocalSocket* accepted, QObject* parent)
    : QObject(parent)
    , m_driven(Driven::ByEvents)
{
    Open(accepted);
    // The peer may have gone before the socket was handed over: the object then starts out Closed
    // and no Disconnected follows, so IsConnected is what tells the caller.
    if (!DeviceConnected()) {
        LetGo();
        m_state = State::Closed;
        return;
    }
    m_state = State::Connected;
    Watch();
    // Bytes may have come before the signals were connected.
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            OnReadyRead();
    });
}

StreamSocket::~StreamSocket()
{
    LetGo();
}

void StreamSocket::ConnectToHost(const std::string& host, std::uint16_t port)
{
    // A numeric address only: a name would be looked up, which can take long.
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(host))) {
        FailLater();
        return;
    }
    auto* tcp = new QTcpSocket(this);
    // A loopback connection never goes through a proxy, nor asks for one.
    tcp->setProxy(QNetworkProxy::NoProxy);
    Open(tcp);
    // Set, like the watch below, before the connect starts: the device's first signals find their
    // handlers tied, and OnConnected acts only in the Connecting state.
    m_state = State::Connecting;
    Watch();
    tcp->connectToHost(address, port);
}

void StreamSocket::ConnectToPath(const std::string& path)
{
    if (path.empty()) {
        FailLater();
        return;
    }
    auto* local = new QLocalSocket(this);
    Open(local);
    m_state = State::Connecting;
    Watch();
    local->connectToServer(QString::fromStdString(path));
}

void StreamSocket::Open(QIODevice* device)
{
    // Letting go first raises the generation, so the number Watch captures afterwards belongs to
    // the new device alone.
    LetGo();
    m_input.clear();
    m_output.clear();
    m_closeAfterWriting = false;
    // An accepted socket comes without this parent; owned here, it is deleted with this object at
    // the latest.
    device->setParent(this);
    m_device = device;
    m_tcp = qobject_cast<QTcpSocket*>(device);
    m_local = qobject_cast<QLocalSocket*>(device);
}

void StreamSocket::Watch()
{
    if (m_driven != Driven::ByEvents || !m_device)
        return;
    // Queued: a local connection is often made, or refused, inside the call
    // that starts it, where the caller is not ready for a signal.
    const quint64 generation = m_generation;
    // Wraps a handler with the generation of now. Disconnecting the device does not take back a
    // call already queued, so the check is made when the call runs.
    const auto ours = [this, generation](void (StreamSocket::*handler)()) {
        return [this, generation, handler] {
            if (generation == m_generation)
                (this->*handler)();
        };
    };
    connect(m_device, &QIODevice::readyRead, this, ours(&StreamSocket::OnReadyRead), Qt::QueuedConnection);
    if (m_tcp) {
        connect(m_tcp, &QTcpSocket::connected, this, ours(&StreamSocket::OnConnected), Qt::QueuedConnection);
        connect(m_tcp, &QTcpSocket::disconnected, this, ours(&StreamSocket::OnEnded), Qt::QueuedConnection);
        connect(m_tcp, &QTcpSocket::errorOccurred, this, ours(&StreamSocket::OnError), Qt::QueuedConnection);
    } else {
        connect(
            m_local, &QLocalSocket::connected, this, ours(&StreamSocket::OnConnected), Qt::QueuedConnection);
        connect(
            m_local, &QLocalSocket::disconnected, this, ours(&StreamSocket::OnEnded), Qt::QueuedConnection);
        connect(
            m_local, &QLocalSocket::errorOccurred, this, ours(&StreamSocket::OnError), Qt::QueuedConnection);
    }
}

void StreamSocket::FailLater()
{
    LetGo();
    m_state = State::Closed;
    // Driven by waits, the Closed state is the whole report: the next WaitForConnected returns
    // false.
    if (m_driven == Driven::ByEvents) {
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                emit ConnectFailed();
        });
    }
}

bool StreamSocket::DeviceConnected() const
{
    if (m_tcp)
        return m_tcp->state() == QAbstractSocket::ConnectedState;
    if (m_local)
        return m_local->state() == QLocalSocket::ConnectedState;
    return false;
}

bool StreamSocket::DeviceGone() const
{
    if (m_tcp)
        return m_tcp->state() == QAbstractSocket::UnconnectedState;
    if (m_local)
        return m_local->state() == QLocalSocket::UnconnectedState;
    return true;
}

void StreamSocket::OnConnected()
{
    if (m_state != State::Connecting)
        return;
    // The signal was queued, so the connection may have come up and ended again before it is
    // handled; that counts as a failed connect.
    if (!DeviceConnected()) {
        OnError();
        return;
    }
    m_state = State::Connected;
    // Earlier writes go out before the signal, so whatever a receiver writes from inside Connected
    // follows them in order.
    SendQueued();
    QPointer<StreamSocket> alive(this);
    emit Connected();
    // CloseAfterWriting was called while still connecting, or by a receiver just now; the bytes
    // are with the device, so the close can begin.
    if (alive && m_state == State::Connected && m_closeAfterWriting)
        Disconnect();
}

void StreamSocket::OnReadyRead()
{
    if (m_state != State::Connected)
        return;
    // A ReadAll since the signal was queued may have emptied the device already; then nothing is
    // signalled.
    if (Drain())
        emit ReadyRead();
}

void StreamSocket::OnEnded()
{
    if (m_state == State::Connecting) {
        OnError();
        return;
    }
    if (m_state != State::Connected)
        return;
    // What came before the end is read first.
    QPointer<StreamSocket> alive(this);
    if (Drain())
        emit ReadyRead();
    // The receiver of ReadyRead may have deleted or aborted this socket; an aborted one signals no
    // end.
    if (alive && m_state == State::Connected)
        EndConnection();
}

void StreamSocket::OnError()
{
    if (m_state == State::Connecting) {
        LetGo();
        // The state is final before the signal, so a receiver may start a new connection from
        // inside it.
        m_state = State::Closed;
        emit ConnectFailed();
        return;
    }
    // An established connection that failed (a reset, a write to a peer
    // that has gone) is an end; one that goes on (a write the peer will
    // take later) is not.
    if (m_state == State::Connected && DeviceGone())
        OnEnded();
}

bool StreamSocket::Drain()
{
    if (!m_device)
        return false;
    const QByteArray bytes = m_device->readAll();
    if (bytes.isEmpty())
        return false;
    m_input += bytes;
    return true;
}

void StreamSocket::SendQueued()
{
    if (m_device && !m_output.isEmpty()) {
        m_device->write(m_output);
        // Cleared once handed over, so a second call sends nothing twice.
        m_output.clear();
    }
}

void StreamSocket::Write(const QByteArray& bytes)
{
    if (!m_device || bytes.isEmpty())
        return;
    if (m_state == State::Connected)
        m_device->write(bytes);
    else if (m_state == State::Connecting)
        m_output += bytes;
}

void StreamSocket::CloseAfterWriting()
{
    if (!m_device)
        return;
    // While still connecting, only this flag is kept, and OnConnected acts on it.
    m_closeAfterWriting = true;
    if (m_state == State::Connected) {
        // From the event loop, so that the end is never signalled inside
        // this call.
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation && m_state == State::Connected)
                Disconnect();
        });
    }
}

// With bytes left, the device stays in its closing state and OnEnded comes later from its signal.
// With none, OnEnded may run right here, and the queued signal is then dropped by its generation.
void StreamSocket::Disconnect()
{
    // An orderly end once all that was written has gone out; the device
    // says disconnected then.
    if (m_tcp)
        m_tcp->disconnectFromHost();
    else if (m_local)
        m_local->disconnectFromServer();
    // Closing while the rest goes out; gone at once when nothing was left.
    if (m_state == State::Connected && DeviceGone())
        OnEnded();
}

QByteArray StreamSocket::ReadAll()
{
    // After the end there is no device to drain, but m_input still holds what was read before it.
    if (m_state == State::Connected)
        Drain();
    QByteArray bytes;
    bytes.swap(m_input);
    return bytes;
}

qint64 StreamSocket::BytesAvailable() const
{
    return m_input.size() + (m_device ? m_device->bytesAvailable() : 0);
}

void StreamSocket::Abort()
{
    LetGo();
    // A socket that was never used stays Unconnected.
    if (m_state != State::Unconnected)
        m_state = State::Closed;
}

void StreamSocket::LetGo()
{
    // Raised even without a device: that cancels the report FailLater has waiting.
    ++m_generation;
    if (!m_device)
        return;
    QIODevice* device = m_device;
    m_device = nullptr;
    // Before the abort, so that the signals it emits do not reach this object.
    device->disconnect(this);
    if (m_tcp)
        m_tcp->abort();
    else if (m_local)
        m_local->abort();
    m_tcp = nullptr;
    m_local = nullptr;
    // The device may be the one calling: it goes once it has returned.
    device->deleteLater();
}

void StreamSocket::EndConnection()
{
    LetGo();
    m_state = State::Closed;
    m_output.clear();
    if (m_driven == Driven::ByEvents)
        emit Disconnected();
}

void StreamSocket::FlushAndClose(QDeadlineTimer deadline)
{
    if (!m_device)
        return;
    // Unread input would make the close a reset, which may lose the last
    // bytes sent.
    m_device->readAll();
    m_input.clear();
    if (m_state == State::Connecting) {
        if (!WaitDeviceConnected(Milliseconds(deadline))) {
            Abort();
            return;
        }
        // Set without emitting Connected, as the socket is about to go.
        m_state = State::Connected;
    }
    if (m_state == State::Connected) {
        SendQueued();
        // The result of the wait is not needed: the loop's conditions see a lost connection, an
        // empty buffer or the deadline.
        while (DeviceConnected() && m_device->bytesToWrite() > 0 && !deadline.hasExpired())
            m_device->waitForBytesWritten(Milliseconds(deadline));
        if (m_tcp)
            m_tcp->disconnectFromHost();
        else if (m_local)
            m_local->disconnectFromServer();
    }
    // Whatever the deadline left unsent is dropped here, and no Disconnected is signalled.
    Abort();
}

bool StreamSocket::WaitDeviceConnected(int milliseconds)
{
    if (DeviceConnected())
        return true;
    if (m_tcp)
        return m_tcp->waitForConnected(milliseconds);
    if (m_local)
        return m_local->waitForConnected(milliseconds);
    return false;
}

bool StreamSocket::WaitForConnected(QDeadlineTimer deadline)
{
    if (m_state == State::Connecting) {
        if (WaitDeviceConnected(Milliseconds(deadline))) {
            m_state = State::Connected;
            // No signal handler does this for a socket driven by waits. A refusal after 5 ms of a
            // 3000 ms deadline goes to the branch below and closes; one that runs out of time
            // leaves the state Connecting.
            SendQueued();
        } else if (!deadline.hasExpired() || !m_device) {
            // Refused rather than slow.
            LetGo();
            m_state = State::Closed;
        }
    }
    return m_state == State::Connected;
}

bool StreamSocket::WaitForBytesWritten(QDeadlineTimer deadline)
{
    // Past this the state is Connected, which means m_device is set.
    if (!WaitForConnected(deadline))
        return false;
    SendQueued();
    while (m_device->bytesToWrite() > 0) {
        if (!DeviceConnected()) {
            EndConnection();
            return false;
        }
        // Running out of time does not end the connection; the unsent bytes stay with the device.
        if (deadline.hasExpired())
            return false;
        if (!m_device->waitForBytesWritten(Milliseconds(deadline)) && !DeviceConnected()) {
            EndConnection();
            return false;
        }
    }
    return true;
}

bool StreamSocket::WaitForReadyRead(QDeadlineTimer deadline)
{
    while (m_state == State::Connected) {
        // Drained before the connection is checked, so the last bytes of a peer that has closed
        // are returned first, and the end only on the next call.
        if (Drain())
            return true;
        if (!DeviceConnected()) {
            EndConnection();
            return false;
        }
        if (deadline.hasExpired())
            return false;
        // A wait that fails because the peer closed goes round once more, to collect what came
        // with the end.
        if (!m_device->waitForReadyRead(Milliseconds(deadline)) && DeviceConnected() && deadline.hasExpired())
            return false;
    }
    return false;
}

} // namespace tellaro::ipc
