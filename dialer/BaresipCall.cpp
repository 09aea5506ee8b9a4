#include "dialer/BaresipCall.h"

#include "dialer/BaresipCommands.h"
#include "dialer/BaresipMessage.h"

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

} // namespace

BaresipCall::BaresipCall(CallProgress& progress, IBaresipConnection& connection, std::string address)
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
    return true;
}

void BaresipCall::Connected()
{
    if (m_over)
        return;
    m_connected = true;
    SendCommand(Command::Dial, "dial", m_target);
}

void BaresipCall::ConnectFailed(bool timedOut, int limitSeconds)
{
    if (m_over)
        return;
    if (timedOut) {
        NotPlaced("Nothing answered at baresip's control port " + m_address + " within "
            + Seconds(limitSeconds) + ", so the call was not placed.");
        return;
    }
    NotPlaced(
        "baresip is not running, or it runs without its control port (module ctrl_tcp), so the call was not "
        "placed: nothing listens at "
        + m_address
        + ".\n\nStart baresip with these lines in its config file (~/.baresip/config):\n"
          "module_app\tctrl_tcp.so\nctrl_tcp_listen\t"
        + m_address);
}

void BaresipCall::SendCommand(Command command, std::string_view name, std::string_view params)
{
    std::string token = "tellaro-" + std::to_string(m_nextToken++);
    m_pending.emplace(token, command);
    m_connection.Send(BaresipCommand(name, params, token));
    m_connection.WaitForResponse(true);
}

void BaresipCall::Received(std::string_view bytes)
{
    if (m_over)
        return;
    std::vector<std::string> frames;
    bool fine = m_reader.Feed(bytes, frames);
    for (const std::string& frame : frames) {
        if (m_over)
            return;
        std::string error;
        auto message = BaresipMessage::Read(frame, error);
        if (!message) {
            Broken(error);
            return;
        }
        Handle(*message);
    }
    if (!fine && !m_over)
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
    case Command::Dial:
        if (!message.ok) {
            std::string said = message.data.empty() ? std::string("no reason given") : message.data;
            while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
                said.pop_back();
            NotPlaced("baresip could not place the call: " + said
                + ".\n\nbaresip dials through its current account: check that it has one (its accounts "
                  "file).");
            return;
        }
        m_progress.Dialling();
        return;
    case Command::CallFind:
        // "setting current call: ID" when found; "call not found" means it
        // ended meanwhile: then hangup must not go out, since it would hang
        // up whichever call baresip now holds as current.
        if (message.ok && message.data.find("setting current call") != std::string::npos)
            SendCommand(Command::HangUp, "hangup", {});
        else
            End(CallEnd::HungUpHere, {});
        return;
    case Command::HangUp:
        End(CallEnd::HungUpHere, {});
        return;
    }
}

void BaresipCall::HandleEvent(const BaresipMessage& message)
{
    if (message.eventClass == "application" && (message.type == "SHUTDOWN" || message.type == "EXIT")) {
        if (m_hangUpAsked)
            End(CallEnd::HungUpHere, {});
        else
            End(CallEnd::LineGone, "baresip ended during the call.");
        return;
    }
    if (message.direction != "outgoing" || message.callId.empty())
        return;
    if (m_callId.empty()) {
        if (!IsCallCourse(message.type))
            return;
        m_callId = message.callId;
    }
    if (message.callId != m_callId)
        return;

    if (message.type == "CALL_RINGING" || message.type == "CALL_PROGRESS") {
        m_progress.Ringing();
    } else if (message.type == "CALL_ESTABLISHED") {
        m_progress.Answered();
    } else if (message.type == "CALL_CLOSED") {
        if (m_hangUpAsked) {
            End(CallEnd::HungUpHere, {});
            return;
        }
        CallEnd how = EndFromReason(message.param);
        // The user is told how an unanswered call ended, in baresip's words too:
        // "Busy (486 Busy Here)".
        std::string said = message.param.empty() ? std::string(CallEndText(how))
                                                 : std::string(CallEndText(how)) + " (" + message.param + ")";
        End(how, how == CallEnd::HungUpThere ? std::string() : said);
    }
}

void BaresipCall::HangUp()
{
    if (m_over || m_hangUpAsked)
        return;
    m_hangUpAsked = true;
    if (!m_connected) {
        End(CallEnd::HungUpHere, {});
        return;
    }
    if (!m_callId.empty())
        SendCommand(Command::CallFind, "callfind", m_callId);
    else
        // No event named the call yet: it is the one the dial command just
        // added, which is baresip's current call.
        SendCommand(Command::HangUp, "hangup", {});
}

void BaresipCall::LetGo()
{
    if (m_over)
        return;
    m_over = true;
    if (m_connected) {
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
    if (m_over)
        return;
    if (m_hangUpAsked) {
        End(CallEnd::HungUpHere, {});
        return;
    }
    if (!m_progress.WasPlaced()) {
        NotPlaced("baresip closed its control port " + m_address
            + " before it answered the dial command (it ended, or another program connected to the port).");
        return;
    }
    End(CallEnd::LineGone,
        "baresip closed its control port during the call (it ended, or another program connected to the "
        "port).");
}

void BaresipCall::ResponseOverdue(int limitSeconds)
{
    if (m_over || m_pending.empty())
        return;
    std::string within = " within " + Seconds(limitSeconds);
    bool dialling = false;
    for (const auto& [token, command] : m_pending)
        dialling = dialling || command == Command::Dial;
    if (dialling && !m_progress.WasPlaced()) {
        NotPlaced("baresip did not answer the dial command" + within + " at " + m_address
            + ", so the call was not placed.");
        return;
    }
    if (m_hangUpAsked) {
        End(CallEnd::HungUpHere,
            "baresip did not answer the hangup command" + within + ": the call may still be up in baresip.");
        return;
    }
    End(CallEnd::NetworkError, "baresip did not answer a command" + within + ".");
}

void BaresipCall::Broken(const std::string& why)
{
    std::string message = "What came from baresip's control port " + m_address
        + " is not baresip's protocol (" + why + "); is another program listening there?";
    if (!m_progress.WasPlaced())
        NotPlaced(message + " The call was not placed.");
    else
        End(CallEnd::NetworkError, message);
}

void BaresipCall::End(CallEnd how, std::string message)
{
    if (Close())
        m_progress.Ended(how, std::move(message));
}

void BaresipCall::NotPlaced(std::string message)
{
    if (Close())
        m_progress.NotPlaced(std::move(message));
}

bool BaresipCall::Close()
{
    if (m_over)
        return false;
    m_over = true;
    m_pending.clear();
    m_connection.WaitForResponse(false);
    m_connection.Close();
    return true;
}

} // namespace tellaro
