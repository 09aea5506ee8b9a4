#pragma once

#include "core/AnsiString.h"
#include "dialer/CallProgress.h"
#include "dialer/IBaresipConnection.h"
#include "dialer/NetstringReader.h"

#include <map>
#include <string>
#include <string_view>

namespace tellaro {

// One call through baresip's control port (module ctrl_tcp), without the
// socket: the transport connects, hands over what arrives and what happens
// to the connection, and sends what this asks for. Everything runs on the
// window's thread.
//
// The conversation: the dial command with the number; baresip's events of
// the call it placed (the first outgoing call its events name) drive the
// progress: ringing or progress -> Ringing, established -> Answered, closed
// -> Ended, how by the SIP status in the reason. HangUp makes that call
// baresip's current one (callfind with its id) and sends the hangup command.
// Anything that cannot be read ends the connection with a message.
//
// After the progress has ended, nothing more is reported or sent, and the
// connection has been asked to close.
struct BaresipMessage;

class BaresipCall
{
public:
    // address: the control port's address as the messages name it
    // ("127.0.0.1:4444").
    BaresipCall(CallProgress& progress, IBaresipConnection& connection, std::string address);

    // Checks the number; true when the transport should connect. False: the
    // call was not placed, and the progress says why.
    bool Start(const AnsiString& number);

    // The transport's news.
    void Connected();
    void ConnectFailed(bool timedOut, int limitSeconds);
    void Received(std::string_view bytes);
    void ConnectionClosed();
    void ResponseOverdue(int limitSeconds);

    // Return was pressed: hangs up the call still up or being placed.
    void HangUp();

    // The program ends during the call: sends the hang-up at once (callfind
    // and hangup together, as no response can be awaited any more) and
    // reports nothing more. A call left up in baresip would go on costing.
    void LetGo();

    bool Over() const { return m_over; }

    // How a call ended by the reason of baresip's CALL_CLOSED event
    // ("486 Busy Here", "Connection reset by peer", "Local timeout").
    static CallEnd EndFromReason(std::string_view reason);

private:
    enum class Command
    {
        Dial,
        CallFind,
        HangUp,
    };

    void SendCommand(Command command, std::string_view name, std::string_view params);
    void Handle(const BaresipMessage& message);
    void HandleResponse(const BaresipMessage& message);
    void HandleEvent(const BaresipMessage& message);
    void SendHangUp();
    // Ends the call: closes the connection, then reports, once.
    void End(CallEnd how, std::string message);
    void NotPlaced(std::string message);
    // Closes the connection and forgets what was sent; false when the call
    // was over already.
    bool Close();
    // The peer broke the protocol; why says how.
    void Broken(const std::string& why);

    CallProgress& m_progress;
    IBaresipConnection& m_connection;
    std::string m_address;
    std::string m_target;
    NetstringReader m_reader;
    std::map<std::string, Command> m_pending; // token -> command awaiting its response
    int m_nextToken = 1;
    bool m_connected = false;
    bool m_hangUpAsked = false;
    bool m_over = false;
    std::string m_callId; // baresip's id of the call, once an event named it
};

} // namespace tellaro
