#pragma once

#include "dialer/BaresipCall.h"
#include "dialer/IBaresipConnection.h"
#include "dialer/ICallLine.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace tellaro::ipc {

class StreamSocket;

// The SIP account of the baresip running on this computer, as a line: each
// call connects to baresip's control port (127.0.0.1:4444, or the address in
// TELLARO_BARESIP), checks who listens there (the computer's socket tables),
// sends the dial command and follows the call's events until it ends, then
// closes the connection. Nothing is opened before a
// call, so start-up never waits on baresip. The conversation itself is
// BaresipCall's (dialer/); this is the socket and its time limits, all on the
// window's thread and never blocking it.
class BaresipLine : public QObject, public ICallLine, private IBaresipConnection
{
    Q_OBJECT
public:
    struct Limits
    {
        // For the control port to accept the connection.
        std::chrono::milliseconds connect { 5000 };
        // For baresip to answer a command.
        std::chrono::milliseconds response { 5000 };
    };

    explicit BaresipLine(Limits limits, QObject* parent = nullptr);
    explicit BaresipLine(QObject* parent = nullptr);
    // A call still up is hung up: the commands are written out, unanswered.
    ~BaresipLine() override;

    // ICallLine. A Dial while a call is still up reports NotPlaced for the
    // new one and leaves the call that is up alone.
    void Dial(const AnsiString& number, CallProgress& progress) override;
    void HangUp() override;

private:
    // IBaresipConnection
    void Send(const std::string& bytes) override;
    void WaitForResponse(bool waiting) override;
    void Close() override;

    void ConnectOverdue();
    // The connection failed, or closed (a reset, or baresip ended).
    void SocketError();
    static int Seconds(std::chrono::milliseconds limit);

    Limits m_limits;
    std::unique_ptr<BaresipCall> m_call;
    StreamSocket* m_socket = nullptr;
    // The connection of the current call.
    enum class Link
    {
        Closed, // no socket
        Connecting,
        Connected,
        LettingGo, // the line is destroyed during a call: the hang-up is flushed, not aborted
    };
    Link m_link = Link::Closed;
    bool m_openPortWarned = false; // once a run
    QTimer m_connectTimer;
    QTimer m_responseTimer;
};

} // namespace tellaro::ipc
