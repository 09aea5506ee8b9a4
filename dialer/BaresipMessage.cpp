#include "dialer/BaresipMessage.h"

#include "dialer/JsonReader.h"

namespace tellaro {

namespace {

// baresip writes the marks as JSON true; its own documentation shows
// the string "true", so both are taken.
bool IsMark(const JsonValue* value)
{
    if (!value)
        return false;
    return (value->type == JsonValue::Type::Bool && value->boolean)
        || (value->type == JsonValue::Type::String && value->string == "true");
}

std::string Text(const JsonValue& object, std::string_view key)
{
    const JsonValue* value = object.Find(key);
    if (value && value->type == JsonValue::Type::String)
        return value->string;
    return {};
}

} // namespace

std::optional<BaresipMessage> BaresipMessage::Read(std::string_view frame, std::string& error)
{
    std::optional<JsonValue> json = ReadJson(frame, error);
    if (!json)
        return std::nullopt;
    if (!json->IsObject()) {
        error = "a message is not a JSON object";
        return std::nullopt;
    }
    BaresipMessage message;
    if (IsMark(json->Find("response"))) {
        message.kind = Kind::Response;
        const JsonValue* ok = json->Find("ok");
        message.ok = ok && ok->type == JsonValue::Type::Bool && ok->boolean;
        message.data = Text(*json, "data");
        message.token = Text(*json, "token");
    } else if (IsMark(json->Find("event"))) {
        message.kind = Kind::Event;
        message.eventClass = Text(*json, "class");
        message.type = Text(*json, "type");
        message.param = Text(*json, "param");
        message.direction = Text(*json, "direction");
        message.callId = Text(*json, "id");
        message.peerUri = Text(*json, "peeruri");
    }
    return message;
}

} // namespace tellaro
