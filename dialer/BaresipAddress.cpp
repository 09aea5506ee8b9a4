#include "dialer/BaresipAddress.h"

#include <charconv>

namespace tellaro {

namespace {

bool ReadNumber(std::string_view text, unsigned max, unsigned& value)
{
    if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0'))
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

bool IsLoopbackV4(std::string_view host)
{
    unsigned parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        std::size_t dot = i < 3 ? host.find('.') : host.size();
        if (dot == std::string_view::npos || !ReadNumber(host.substr(0, dot), 255, parts[i]))
            return false;
        host = i < 3 ? host.substr(dot + 1) : std::string_view();
    }
    return parts[0] == 127;
}

// The value as a message may show it: printable ASCII, cut short.
std::string Shown(std::string_view text)
{
    std::string shown;
    for (char c : text.substr(0, 80))
        shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (text.size() > 80)
        shown += "...";
    return shown;
}

} // namespace

std::string BaresipAddress::Text() const
{
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + std::to_string(port);
    return host + ":" + std::to_string(port);
}

std::optional<BaresipAddress> BaresipAddress::FromVariable(const char* value, std::string& error)
{
    error.clear();
    BaresipAddress address;
    if (!value || !*value)
        return address;
    std::string_view text(value);
    std::size_t colon = text.rfind(':');
    std::string_view host = colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
    unsigned port = 0;
    bool portOk
        = colon != std::string_view::npos && ReadNumber(text.substr(colon + 1), 65535, port) && port != 0;
    if (host == "[::1]" || host == "::1")
        address.host = "::1";
    else if (host == "localhost")
        address.host = "127.0.0.1";
    else if (IsLoopbackV4(host))
        address.host = std::string(host);
    else
        portOk = false;
    if (!portOk) {
        error = std::string(Variable) + " is set to \"" + Shown(text)
            + "\", which is not an address of this computer with a port. Tellaro talks to baresip on this "
              "computer only: set it to HOST:PORT with HOST 127.0.0.1 (or another 127.x.x.x), [::1] or "
              "localhost, such as 127.0.0.1:4444, or leave it unset for 127.0.0.1:4444.";
        return std::nullopt;
    }
    address.port = static_cast<std::uint16_t>(port);
    return address;
}

} // namespace tellaro
