#pragma once

#include "core/AnsiString.h"
#include "dialer/BaresipAddress.h"
#include "dialer/CallProgress.h"
#include "dialer/IBaresipConnection.h"
#include "dialer/ListeningSockets.h"
#include "dialer/NetstringReader.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tellaro {

struct BaresipMessage;

// One call through baresip's control port (module ctrl_tcp), without the
// socket: the transport connects, hands over what arrives and what happens
// to the connection, and sends what this asks for. Everything runs on the
// window's thread.
//
// The conversation, once connected:
// - Who listens: the transport hands over the computer's listening sockets
//   (when the system shows them). Nothing is sent to a port another user's
//   program holds: the call is not placed, and the message names that user.
//   A port that also listens on all addresses (open to other computers) is
//   warned of once (warnIfOpen): the call goes ahead, and its message at the
//   end, however it ends, says so and what to change.
// - listcalls: the calls baresip has already (and every call whose events
//   come before the dial is sent) are not this call.
// - dial with the number. The call followed is the one whose event first
//   names the dialled address as its far end (peeruri) under an id of no
//   call seen before: its ringing or progress -> Ringing, established ->
//   Answered, closed -> Ended, how by the SIP status in the reason. Another
//   call's events, its close included, change nothing.
// - HangUp makes that call baresip's current one (callfind with its id) and
//   sends the hangup command.
// Anything that cannot be read ends the connection with a message. baresip's
// own words (its reasons, its refusals) reach a message only as PeerText.
//
// After the progress has ended, nothing more is reported or sent, and the
// connection has been asked to close.
class BaresipCall
{
public:
    // address: the control port's address.
    BaresipCall(CallProgress& progress, IBaresipConnection& connection, BaresipAddress address);

    // Checks the number; true when the transport should connect. False: the
    // call was not placed, and the progress says why.
    bool Start(const AnsiString& number);

    // The transport's news. listeners: the computer's listening sockets as
    // the system shows them, read once connected; nothing where it shows
    // none (then no owner is checked).
    void Connected(const std::optional<ListeningSockets>& listeners, bool warnIfOpen);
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

    bool Over() const { return m_stage == Stage::Over; }
    const BaresipAddress& Address() const { return m_address; }
    // True once this call warned that the control port is open to other
    // computers (the transport warns once a run).
    bool WarnedOpenPort() const { return !m_openPortWarning.empty(); }

    // How a call ended by the reason of baresip's CALL_CLOSED event
    // ("486 Busy Here", "Connection reset by peer", "Local timeout").
    static CallEnd EndFromReason(std::string_view reason);

private:
    enum class Stage
    {
        Unstarted, // Start not called, or the number refused
        Connecting,
        Listing, // listcalls sent: learning which calls are not this one
        Dialling, // dial sent, not answered
        Following, // dial answered: the call's events drive the progress
        FindingCall, // hanging up: callfind sent to make the call current
        HangingUp, // hangup sent
        Over,
    };
    enum class Command
    {
        ListCalls,
        Dial,
        CallFind,
        HangUp,
    };

    bool HangUpAsked() const { return m_stage == Stage::FindingCall || m_stage == Stage::HangingUp; }
    // The listener at the control port is this user's, and it may be told
    // the number; otherwise the call ends not placed, saying why.
    bool ListenerAllowed(const std::optional<ListeningSockets>& listeners, bool warnIfOpen);
    void SendCommand(Command command, std::string_view name, std::string_view params);
    void SendDial();
    void Handle(const BaresipMessage& message);
    void HandleResponse(const BaresipMessage& message);
    void HandleEvent(const BaresipMessage& message);
    // True when the event is of the call this dial placed (adopting its id
    // when it is the first to name it).
    bool IsOurs(const BaresipMessage& message);
    // The message with the warning of an open control port after it, if any.
    std::string WithWarning(std::string message) const;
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
    BaresipAddress m_address;
    Stage m_stage = Stage::Unstarted;
    std::string m_target;
    NetstringReader m_reader;
    std::map<std::string, Command> m_pending; // token -> command awaiting its response
    int m_nextToken = 1;
    std::set<std::string> m_otherCalls; // ids of calls that are not this one
    std::string m_callId; // baresip's id of this call, once an event named it
    std::string m_openPortWarning; // added to the message the call ends with
};

} // namespace tellaro
