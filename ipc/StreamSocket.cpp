#include "ipc/StreamSocket.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tellaro::ipc {

namespace {

// What one notification reads at most before the event loop has its turn
// again; the next notification reads on.
constexpr qsizetype ReceiveBytesAtOnce = 64 * 1024;

} // namespace

StreamSocket::StreamSocket(Driven driven, QObject* parent)
    : QObject(parent)
    , m_driven(driven)
{ }

StreamSocket::StreamSocket(int descriptor, QObject* parent)
    : QObject(parent)
    , m_driven(Driven::ByEvents)
    , m_fd(descriptor)
    , m_state(State::Connected)
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        // A blocking socket could hold the window: not used.
        CloseDescriptor();
        m_state = State::Closed;
        return;
    }
    Watch();
}

StreamSocket::~StreamSocket()
{
    CloseDescriptor();
}

void StreamSocket::ConnectToHost(const std::string& host, std::uint16_t port)
{
    sockaddr_in v4 {};
    sockaddr_in6 v6 {};
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        Open(AF_INET);
        StartConnecting(&v4, sizeof v4);
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        Open(AF_INET6);
        StartConnecting(&v6, sizeof v6);
    } else {
        FailLater();
    }
}

void StreamSocket::ConnectToPath(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must fit; a cut one would be another.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        FailLater();
        return;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Open(AF_UNIX);
    StartConnecting(&address, sizeof address);
}

void StreamSocket::Open(int family)
{
    CloseDescriptor();
    m_input.clear();
    m_output.clear();
    m_closeAfterWriting = false;
    m_fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void StreamSocket::StartConnecting(const void* address, unsigned length)
{
    if (m_fd < 0) {
        FailLater();
        return;
    }
    const int result = ::connect(m_fd, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length));
    // An interrupted non-blocking connect goes on by itself, as one in
    // progress does: its outcome comes when the socket is writable.
    if (result == 0 || errno == EINPROGRESS || errno == EINTR) {
        m_state = State::Connecting;
        Watch();
        return;
    }
    FailLater();
}

void StreamSocket::FailLater()
{
    CloseDescriptor();
    m_state = State::Closed;
    if (m_driven == Driven::ByEvents)
        QTimer::singleShot(0, this, [this] { emit ConnectFailed(); });
}

void StreamSocket::Watch()
{
    if (m_driven != Driven::ByEvents || m_fd < 0)
        return;
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &StreamSocket::Readable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &StreamSocket::Writable);
    // Connecting: writable says the outcome is known. Connected: read until
    // there is something to write.
    m_readNotifier->setEnabled(m_state == State::Connected);
    m_writeNotifier->setEnabled(m_state == State::Connecting);
}

void StreamSocket::Write(const QByteArray& bytes)
{
    if (m_fd < 0 || bytes.isEmpty())
        return;
    m_output += bytes;
    // Sent from the event loop, so that a failure is never signalled from
    // inside this call.
    if (m_writeNotifier && m_state == State::Connected)
        m_writeNotifier->setEnabled(true);
}

void StreamSocket::CloseAfterWriting()
{
    if (m_fd < 0)
        return;
    m_closeAfterWriting = true;
    if (m_writeNotifier && m_state == State::Connected)
        m_writeNotifier->setEnabled(true);
}

QByteArray StreamSocket::ReadAll()
{
    QByteArray bytes;
    bytes.swap(m_input);
    return bytes;
}

void StreamSocket::Abort()
{
    CloseDescriptor();
    if (m_state != State::Unconnected)
        m_state = State::Closed;
}

void StreamSocket::Readable()
{
    bool received = false;
    const bool open = Receive(received);
    QPointer<StreamSocket> alive(this);
    if (received)
        emit ReadyRead();
    if (!alive || m_state != State::Connected)
        return;
    if (!open)
        EndConnection();
}

void StreamSocket::Writable()
{
    if (m_state == State::Connecting) {
        if (!FinishConnecting()) {
            emit ConnectFailed();
            return;
        }
        m_readNotifier->setEnabled(true);
        m_writeNotifier->setEnabled(!m_output.isEmpty() || m_closeAfterWriting);
        QPointer<StreamSocket> alive(this);
        emit Connected();
        if (!alive || m_state != State::Connected || !m_writeNotifier->isEnabled())
            return;
    }
    if (m_state != State::Connected)
        return;
    if (!Send()) {
        EndConnection();
        return;
    }
    if (!m_output.isEmpty())
        return; // the socket's buffer is full: the next notification sends on
    if (m_closeAfterWriting) {
        EndConnection();
        return;
    }
    m_writeNotifier->setEnabled(false);
}

bool StreamSocket::FinishConnecting()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
        m_state = State::Connected;
        return true;
    }
    CloseDescriptor();
    m_state = State::Closed;
    return false;
}

bool StreamSocket::Receive(bool& received)
{
    char buffer[16 * 1024];
    qsizetype total = 0;
    while (total < ReceiveBytesAtOnce) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_input.append(buffer, n);
            total += n;
            received = true;
        } else if (n == 0) {
            return false; // the peer closed
        } else if (errno == EINTR) {
            continue;
        } else {
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }
    return true;
}

bool StreamSocket::Send()
{
    while (!m_output.isEmpty()) {
        // MSG_NOSIGNAL: a peer that has gone is an error here, not SIGPIPE.
        const ssize_t n
            = ::send(m_fd, m_output.constData(), static_cast<std::size_t>(m_output.size()), MSG_NOSIGNAL);
        if (n >= 0)
            m_output.remove(0, n);
        else if (errno == EINTR)
            continue;
        else
            return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

void StreamSocket::CloseDescriptor()
{
    // The notifiers may be the ones calling: they go once they have returned,
    // and watch nothing from now on.
    for (QSocketNotifier* notifier : { m_readNotifier, m_writeNotifier }) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = m_writeNotifier = nullptr;
    if (m_fd >= 0) {
        // Not tried again on EINTR: on Linux the descriptor is closed then.
        ::close(m_fd);
        m_fd = -1;
    }
}

void StreamSocket::EndConnection()
{
    CloseDescriptor();
    m_state = State::Closed;
    m_output.clear();
    if (m_driven == Driven::ByEvents)
        emit Disconnected();
}

void StreamSocket::FlushAndClose(QDeadlineTimer deadline)
{
    if (m_fd < 0)
        return;
    for (QSocketNotifier* notifier : { m_readNotifier, m_writeNotifier })
        if (notifier)
            notifier->setEnabled(false);
    bool received = false;
    while (m_state == State::Connected && Receive(received) && received) {
        m_input.clear();
        received = false;
    }
    if (m_state == State::Connecting && !(Poll(Wanted::Write, deadline) && FinishConnecting()))
        return;
    while (!m_output.isEmpty() && Send() && (m_output.isEmpty() || Poll(Wanted::Write, deadline))) { }
    CloseDescriptor();
    m_state = State::Closed;
}

bool StreamSocket::WaitForConnected(QDeadlineTimer deadline)
{
    if (m_state == State::Connecting && Poll(Wanted::Write, deadline))
        FinishConnecting();
    return m_state == State::Connected;
}

bool StreamSocket::WaitForBytesWritten(QDeadlineTimer deadline)
{
    if (!WaitForConnected(deadline))
        return false;
    for (;;) {
        if (!Send()) {
            EndConnection();
            return false;
        }
        if (m_output.isEmpty())
            return true;
        if (!Poll(Wanted::Write, deadline))
            return false;
    }
}

bool StreamSocket::WaitForReadyRead(QDeadlineTimer deadline)
{
    while (m_state == State::Connected) {
        if (!Poll(Wanted::Read, deadline))
            return false;
        bool received = false;
        const bool open = Receive(received);
        if (!open)
            EndConnection();
        if (received)
            return true;
    }
    return false;
}

bool StreamSocket::Poll(Wanted wanted, QDeadlineTimer deadline)
{
    if (m_fd < 0)
        return false;
    pollfd watched { m_fd, static_cast<short>(wanted == Wanted::Read ? POLLIN : POLLOUT), 0 };
    for (;;) {
        const qint64 remaining = deadline.remainingTime(); // -1: forever
        const int result = ::poll(
            &watched, 1, remaining < 0 ? -1 : static_cast<int>(std::min<qint64>(remaining, 1 << 30)));
        if (result > 0)
            return true; // ready, or an error or hang-up that the next call reads
        if (result == 0 || errno != EINTR)
            return false;
    }
}

} // namespace tellaro::ipc
