#include "dialer/BaresipCommands.h"

#include "core/Cp1252.h"
#include "dialer/JsonReader.h"
#include "dialer/NetstringReader.h"

namespace tellaro {

std::optional<std::string> BaresipDialTarget(const AnsiString& number)
{
    std::string_view text(number);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);

    static constexpr std::string_view Dialable = "0123456789+*#";
    static constexpr std::string_view Separators = " \t-./()";
    bool phoneNumber
        = text.find_first_not_of(std::string(Dialable) + std::string(Separators)) == std::string_view::npos;
    std::string target;
    if (phoneNumber) {
        for (char c : text)
            if (Dialable.find(c) != std::string_view::npos)
                target += c;
    } else {
        target = Cp1252ToUtf8(text);
    }
    if (target.empty() || target.size() > BaresipMaxDialTarget)
        return std::nullopt;
    return target;
}

std::string BaresipCommand(std::string_view command, std::string_view params, std::string_view token)
{
    std::string json = "{\"command\":" + JsonString(command);
    if (!params.empty())
        json += ",\"params\":" + JsonString(params);
    json += ",\"token\":" + JsonString(token) + "}";
    return NetstringFrame(json);
}

} // namespace tellaro
