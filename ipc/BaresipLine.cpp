#include "ipc/BaresipLine.h"

#include "dialer/BaresipAddress.h"

#include "ipc/StreamSocket.h"

#include <cstdlib>

namespace tellaro::ipc {

BaresipLine::BaresipLine(Limits limits, QObject* parent)
    : QObject(parent)
    , m_limits(limits)
{
    m_connectTimer.setSingleShot(true);
    m_responseTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &BaresipLine::ConnectOverdue);
    connect(&m_responseTimer, &QTimer::timeout, this, [this] {
        if (m_call)
            m_call->ResponseOverdue(Seconds(m_limits.response));
    });
}

BaresipLine::BaresipLine(QObject* parent)
    : BaresipLine(Limits {}, parent)
{ }

BaresipLine::~BaresipLine()
{
    bool letGo = false;
    if (m_call && !m_call->Over()) {
        // What the socket takes now goes out after the program has ended.
        m_link = Link::LettingGo;
        m_call->LetGo();
        letGo = true;
    }
    if (m_socket) {
        m_socket->disconnect(this);
        // Unread input would make the close a reset, which may drop the
        // hang-up on its way (the socket drops it first); a loopback write
        // takes no time.
        if (letGo)
            m_socket->FlushAndClose(QDeadlineTimer(500));
        m_socket->Abort();
        delete m_socket;
    }
}

int BaresipLine::Seconds(std::chrono::milliseconds limit)
{
    auto seconds = static_cast<int>((limit.count() + 999) / 1000);
    return seconds < 1 ? 1 : seconds;
}

void BaresipLine::Dial(const AnsiString& number, CallProgress& progress)
{
    if (m_call && !m_call->Over()) {
        progress.NotPlaced("A call through baresip is still up.");
        return;
    }
    std::string error;
    auto address = BaresipAddress::FromVariable(std::getenv(BaresipAddress::Variable), error);
    if (!address) {
        progress.NotPlaced(error);
        return;
    }
    m_call = std::make_unique<BaresipCall>(progress, static_cast<IBaresipConnection&>(*this), *address);
    if (!m_call->Start(number))
        return;

    m_link = Link::Connecting;
    m_socket = new StreamSocket(StreamSocket::Driven::ByEvents, this);
    connect(m_socket, &StreamSocket::Connected, this, [this] {
        m_link = Link::Connected;
        m_connectTimer.stop();
        // Who listens there, before anything is sent: the system's socket
        // tables, read at once (a few milliseconds).
        const BaresipAddress& address = m_call->Address();
        m_call->Connected(
            ListeningSockets::ServingOnThisComputer(address.host, address.port), !m_openPortWarned);
        m_openPortWarned = m_openPortWarned || m_call->WarnedOpenPort();
    });
    connect(m_socket, &StreamSocket::ReadyRead, this, [this] {
        // What is there now: the reader refuses a frame over its limit, so
        // a flooding peer ends the call rather than filling memory.
        QByteArray bytes = m_socket->ReadAll();
        m_call->Received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
    connect(m_socket, &StreamSocket::ConnectFailed, this, &BaresipLine::SocketError);
    connect(m_socket, &StreamSocket::Disconnected, this, &BaresipLine::SocketError);
    m_connectTimer.start(m_limits.connect);
    m_socket->ConnectToHost(address->host, address->port);
}

void BaresipLine::SocketError()
{
    if (!m_call || !m_socket || m_call->Over())
        return;
    if (m_link == Link::Connecting) {
        m_connectTimer.stop();
        m_call->ConnectFailed(false, Seconds(m_limits.connect));
    } else {
        // The remote end closed or reset the connection; what it sent
        // before is read first.
        if (m_socket->BytesAvailable() > 0) {
            QByteArray bytes = m_socket->ReadAll();
            m_call->Received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
        m_call->ConnectionClosed();
    }
}

void BaresipLine::ConnectOverdue()
{
    if (m_call && m_link == Link::Connecting)
        m_call->ConnectFailed(true, Seconds(m_limits.connect));
}

void BaresipLine::HangUp()
{
    if (m_call)
        m_call->HangUp();
}

void BaresipLine::Send(const std::string& bytes)
{
    if (m_socket)
        m_socket->Write(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void BaresipLine::WaitForResponse(bool waiting)
{
    if (waiting)
        m_responseTimer.start(m_limits.response);
    else
        m_responseTimer.stop();
}

void BaresipLine::Close()
{
    m_connectTimer.stop();
    m_responseTimer.stop();
    if (!m_socket || m_link == Link::LettingGo)
        return;
    // Called from the socket's own signals: it goes once they have returned.
    m_socket->disconnect(this);
    m_socket->Abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_link = Link::Closed;
}

} // namespace tellaro::ipc
