#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// One message from baresip's control port (module ctrl_tcp): the response to
// a command, or an event. Only the fields a call needs are kept; unknown
// fields and unknown kinds of message are ignored.
struct BaresipMessage
{
    enum class Kind
    {
        Response, // {"response":true,"ok":...,"data":"...","token":"..."}
        Event, // {"event":true,"class":"call","type":"CALL_RINGING",...}
        Other, // an object that is neither: ignored
    };

    Kind kind = Kind::Other;

    // Response
    bool ok = false;
    std::string data; // baresip's output for the command (UTF-8)
    std::string token; // the command's token, when it had one

    // Event
    std::string eventClass; // "call", "register", "application", ...
    std::string type; // "CALL_RINGING", "CALL_CLOSED", ...
    std::string param; // the event's text (CALL_CLOSED: the reason)
    std::string direction; // "outgoing" or "incoming" for call events
    std::string callId; // the call's id, when the event names a call
    std::string peerUri; // the call's far end ("sip:200@example.com"), when the event names a call

    // Reads one frame. A frame that is not a JSON object returns nothing and
    // error says why: the peer does not speak the protocol.
    static std::optional<BaresipMessage> Read(std::string_view frame, std::string& error);
};

} // namespace tellaro
