#include "dialer/BaresipCall.h"

#include "dialer/BaresipCommands.h"
#include "dialer/BaresipListener.h"
#include "dialer/BaresipMessage.h"
#include "dialer/LocalUser.h"
#include "dialer/PeerText.h"

#include <utility>
#include <vector>

namespace tellaro {

namespace {

// The reason's leading SIP status ("486 Busy Here" -> 486), 0 without one.
int StatusOf(std::string_view reason)
{
    if (reason.size() < 3)
        return 0;
    for (std::size_t i = 0; i < 3; ++i)
        if (reason[i] < '0' || reason[i] > '9')
            return 0;
    if (reason.size() > 3 && reason[3] != ' ')
        return 0;
    int status = (reason[0] - '0') * 100 + (reason[1] - '0') * 10 + (reason[2] - '0');
    return status >= 300 && status <= 699 ? status : 0;
}

// The events that belong to a call's course, as opposed to the reports
// baresip sends every few seconds during any call (CALL_RTCP, VU_*):
// the first of them after the dial command names the call it placed.
bool IsCallCourse(std::string_view type)
{
    return type == "CALL_RINGING" || type == "CALL_PROGRESS" || type == "CALL_ESTABLISHED"
        || type == "CALL_CLOSED" || type == "CALL_LOCAL_SDP" || type == "CALL_REMOTE_SDP";
}

std::string Seconds(int n)
{
    return std::to_string(n) + (n == 1 ? " second" : " seconds");
}

// A user's name as a message shows it.
std::string UserNamed(std::uint32_t uid)
{
    return QuotedPeerText(UserName(uid));
}

} // namespace

BaresipCall::BaresipCall(CallProgress& progress, IBaresipConnection& connection, BaresipAddress address)
    : m_progress(progress)
    , m_connection(connection)
    , m_address(std::move(address))
{ }

CallEnd BaresipCall::EndFromReason(std::string_view reason)
{
    switch (int status = StatusOf(reason)) {
    case 0:
        break;
    case 486: // Busy Here
    case 600: // Busy Everywhere
        return CallEnd::Busy;
    case 408: // Request Timeout
    case 480: // Temporarily Unavailable
        return CallEnd::NoAnswer;
    default:
        // Server failures are the network's; every other final answer
        // (403, 404, 487, 603 Decline, ...) refused the call.
        return status >= 500 && status < 600 ? CallEnd::NetworkError : CallEnd::Rejected;
    }
    if (reason.empty() || reason == "Connection reset by peer")
        return CallEnd::HungUpThere; // the far end's BYE
    if (reason == "Connection reset by user")
        return CallEnd::HungUpHere;
    if (reason == "Local timeout")
        return CallEnd::NoAnswer;
    return CallEnd::NetworkError; // a transport or media failure: "rtp stream error", "Connection refused"
}

bool BaresipCall::Start(const AnsiString& number)
{
    auto target = BaresipDialTarget(number);
    if (!target) {
        NotPlaced(number.size() > BaresipMaxDialTarget ? "The number is too long to dial through baresip."
                                                       : "There is no number to dial.");
        return false;
    }
    m_target = std::move(*target);
    m_stage = Stage::Connecting;
    return true;
}

void BaresipCall::Connected(const std::optional<ListeningSockets>& listeners, bool warnIfOpen)
{
    if (m_stage != Stage::Connecting)
        return;
    if (!ListenerAllowed(listeners, warnIfOpen))
        return;
    // The calls baresip has now are not this one; what it answers comes
    // before the dial goes out.
    m_stage = Stage::Listing;
    SendCommand(Command::ListCalls, "listcalls", {});
}

bool BaresipCall::ListenerAllowed(const std::optional<ListeningSockets>& listeners, bool warnIfOpen)
{
    const BaresipListener listener = BaresipListener::Find(listeners, m_address);
    const std::string address = m_address.Text();
    switch (listener.holder) {
    case BaresipListener::Holder::Unknown:
        return true; // the system does not say who listens
    case BaresipListener::Holder::Nobody:
        NotPlaced("Tellaro cannot tell whose program listens at " + address
            + " (the system lists no listening socket there), so the number was not sent and the call was "
              "not "
              "placed. Dial again; if this keeps happening, restart baresip.");
        return false;
    case BaresipListener::Holder::AnotherUser:
        NotPlaced("The control port " + address + " is held by a program of the user "
            + UserNamed(listener.uid) + ", not by a baresip of yours (" + UserNamed(CurrentUserId())
            + "), so the number was not sent and the call was not placed. Start your own baresip with its "
              "control port there (or point TELLARO_BARESIP at its port) and dial again.");
        return false;
    case BaresipListener::Holder::ThisUser:
        break;
    }
    // The call goes ahead; its message, whatever the end, says so.
    if (warnIfOpen && listener.openToAll)
        m_openPortWarning = OpenControlPortWarning(*listener.openToAll, m_address)
            + " (Tellaro says this once each time it runs.)";
    return true;
}

void BaresipCall::ConnectFailed(bool timedOut, int limitSeconds)
{
    if (m_stage != Stage::Connecting)
        return;
    const std::string address = m_address.Text();
    if (timedOut) {
        NotPlaced("Nothing answered at baresip's control port " + address + " within " + Seconds(limitSeconds)
            + ", so the call was not placed.");
        return;
    }
    NotPlaced(
        "baresip is not running, or it runs without its control port (module ctrl_tcp), so the call was not "
        "placed: nothing listens at "
        + address + ".\n\n" + BaresipControlPortAdvice(m_address));
}

void BaresipCall::SendCommand(Command command, std::string_view name, std::string_view params)
{
    std::string token = "tellaro-" + std::to_string(m_nextToken++);
    m_pending.emplace(token, command);
    m_connection.Send(BaresipCommand(name, params, token));
    m_connection.WaitForResponse(true);
}

void BaresipCall::SendDial()
{
    m_stage = Stage::Dialling;
    SendCommand(Command::Dial, "dial", m_target);
}

void BaresipCall::Received(std::string_view bytes)
{
    if (m_stage == Stage::Unstarted || m_stage == Stage::Connecting || Over())
        return;
    std::vector<std::string> frames;
    bool fine = m_reader.Feed(bytes, frames);
    for (const std::string& frame : frames) {
        if (Over())
            return;
        std::string error;
        auto message = BaresipMessage::Read(frame, error);
        if (!message) {
            Broken(error);
            return;
        }
        Handle(*message);
    }
    if (!fine && !Over())
        Broken(m_reader.Error());
}

void BaresipCall::Handle(const BaresipMessage& message)
{
    if (message.kind == BaresipMessage::Kind::Response)
        HandleResponse(message);
    else if (message.kind == BaresipMessage::Kind::Event)
        HandleEvent(message);
}

void BaresipCall::HandleResponse(const BaresipMessage& message)
{
    auto found = m_pending.find(message.token);
    if (found == m_pending.end())
        return; // not ours: another command's, or without a token
    Command command = found->second;
    m_pending.erase(found);
    m_connection.WaitForResponse(!m_pending.empty());

    switch (command) {
    case Command::ListCalls:
        // A baresip without the command has told nothing: the events before
        // the dial are all there is to go by.
        if (message.ok)
            for (std::string& id : BaresipListedCallIds(message.data))
                m_otherCalls.insert(std::move(id));
        if (m_stage == Stage::Listing)
            SendDial();
        return;
    case Command::Dial:
        if (HangUpAsked())
            return; // the hangup after it ends the call
        if (!message.ok) {
            std::string said = QuotedPeerText(message.data);
            if (said.empty())
                said = "no reason given";
            NotPlaced("baresip could not place the call: " + said
                + ".\n\nbaresip dials through its current account: check that it has one (its accounts "
                  "file).");
            return;
        }
        m_stage = Stage::Following;
        m_progress.Dialling();
        return;
    case Command::CallFind:
        // "setting current call: ID" when found; "call not found" means it
        // ended meanwhile: then hangup must not go out, since it would hang
        // up whichever call baresip now holds as current.
        if (message.ok && message.data.find("setting current call") != std::string::npos) {
            m_stage = Stage::HangingUp;
            SendCommand(Command::HangUp, "hangup", {});
        } else {
            End(CallEnd::HungUpHere, {});
        }
        return;
    case Command::HangUp:
        End(CallEnd::HungUpHere, {});
        return;
    }
}

bool BaresipCall::IsOurs(const BaresipMessage& message)
{
    if (message.direction != "outgoing" || message.callId.empty())
        return false;
    if (!m_callId.empty())
        return message.callId == m_callId;
    if (m_stage == Stage::Listing) {
        // Before the dial went out: another call's.
        m_otherCalls.insert(message.callId);
        return false;
    }
    if (m_otherCalls.count(message.callId) || !IsCallCourse(message.type))
        return false;
    if (!BaresipDialledPeer(m_target, message.peerUri)) {
        m_otherCalls.insert(message.callId);
        return false;
    }
    m_callId = message.callId;
    return true;
}

void BaresipCall::HandleEvent(const BaresipMessage& message)
{
    if (message.eventClass == "application" && (message.type == "SHUTDOWN" || message.type == "EXIT")) {
        if (HangUpAsked())
            End(CallEnd::HungUpHere, {});
        else
            End(CallEnd::LineGone, "baresip ended during the call.");
        return;
    }
    if (!IsOurs(message))
        return;

    if (message.type == "CALL_RINGING" || message.type == "CALL_PROGRESS") {
        m_progress.Ringing();
    } else if (message.type == "CALL_ESTABLISHED") {
        m_progress.Answered();
    } else if (message.type == "CALL_CLOSED") {
        if (HangUpAsked()) {
            End(CallEnd::HungUpHere, {});
            return;
        }
        CallEnd how = EndFromReason(message.param);
        // The user is told how an unanswered call ended, in baresip's words
        // too: Busy ("486 Busy Here").
        const std::string said = QuotedPeerText(message.param);
        std::string text = said.empty() ? std::string(CallEndText(how))
                                        : std::string(CallEndText(how)) + " (" + said + ")";
        End(how, how == CallEnd::HungUpThere ? std::string() : text);
    }
}

void BaresipCall::HangUp()
{
    switch (m_stage) {
    case Stage::Unstarted:
    case Stage::FindingCall:
    case Stage::HangingUp:
    case Stage::Over:
        return;
    case Stage::Connecting:
    case Stage::Listing:
        // Nothing dialled yet: nothing to hang up.
        End(CallEnd::HungUpHere, {});
        return;
    case Stage::Dialling:
    case Stage::Following:
        break;
    }
    if (!m_callId.empty()) {
        m_stage = Stage::FindingCall;
        SendCommand(Command::CallFind, "callfind", m_callId);
    } else {
        // No event named the call yet: it is the one the dial command just
        // added, which is baresip's current call.
        m_stage = Stage::HangingUp;
        SendCommand(Command::HangUp, "hangup", {});
    }
}

void BaresipCall::LetGo()
{
    if (Over())
        return;
    const bool dialled = m_stage == Stage::Dialling || m_stage == Stage::Following
        || m_stage == Stage::FindingCall || m_stage == Stage::HangingUp;
    m_stage = Stage::Over;
    if (dialled) {
        if (!m_callId.empty())
            m_connection.Send(BaresipCommand("callfind", m_callId, "tellaro-last-callfind"));
        m_connection.Send(BaresipCommand("hangup", {}, "tellaro-last-hangup"));
    }
    m_pending.clear();
    m_connection.WaitForResponse(false);
    m_connection.Close();
}

void BaresipCall::ConnectionClosed()
{
    if (m_stage == Stage::Unstarted || Over())
        return;
    if (HangUpAsked()) {
        End(CallEnd::HungUpHere, {});
        return;
    }
    if (!m_progress.WasPlaced()) {
        NotPlaced("baresip closed its control port " + m_address.Text()
            + " before it answered the dial command (it ended, or another program connected to the port).");
        return;
    }
    End(CallEnd::LineGone,
        "baresip closed its control port during the call (it ended, or another program connected to the "
        "port).");
}

void BaresipCall::ResponseOverdue(int limitSeconds)
{
    if (Over() || m_pending.empty())
        return;
    std::string within = " within " + Seconds(limitSeconds);
    if ((m_stage == Stage::Listing || m_stage == Stage::Dialling) && !m_progress.WasPlaced()) {
        NotPlaced("baresip did not answer the "
            + std::string(
                m_stage == Stage::Listing ? "listcalls command (sent before the dial)" : "dial command")
            + within + " at " + m_address.Text() + ", so the call was not placed.");
        return;
    }
    if (HangUpAsked()) {
        End(CallEnd::HungUpHere,
            "baresip did not answer the hangup command" + within + ": the call may still be up in baresip.");
        return;
    }
    End(CallEnd::NetworkError, "baresip did not answer a command" + within + ".");
}

void BaresipCall::Broken(const std::string& why)
{
    std::string message = "What came from baresip's control port " + m_address.Text()
        + " is not baresip's protocol (" + why + "); is another program listening there?";
    if (!m_progress.WasPlaced())
        NotPlaced(message + " The call was not placed.");
    else
        End(CallEnd::NetworkError, message);
}

std::string BaresipCall::WithWarning(std::string message) const
{
    if (m_openPortWarning.empty())
        return message;
    return message.empty() ? m_openPortWarning : message + "\n\n" + m_openPortWarning;
}

void BaresipCall::End(CallEnd how, std::string message)
{
    if (Close())
        m_progress.Ended(how, WithWarning(std::move(message)));
}

void BaresipCall::NotPlaced(std::string message)
{
    if (Close())
        m_progress.NotPlaced(WithWarning(std::move(message)));
}

bool BaresipCall::Close()
{
    if (Over())
        return false;
    m_stage = Stage::Over;
    m_pending.clear();
    m_connection.WaitForResponse(false);
    m_connection.Close();
    return true;
}

} // namespace tellaro
