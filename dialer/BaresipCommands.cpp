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

namespace {

struct SipAddress
{
    std::string_view user; // empty when there is no "@"
    std::string_view host; // with its port
};

SipAddress SipAddressOf(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (const auto open = text.find('<'); open != std::string_view::npos) {
        const auto close = text.find('>', open);
        if (close != std::string_view::npos)
            text = text.substr(open + 1, close - open - 1);
    }
    for (std::string_view scheme : { "sip:", "sips:" }) {
        if (text.size() >= scheme.size()) {
            bool same = true;
            for (std::size_t i = 0; i < scheme.size(); ++i)
                same = same && (text[i] | 0x20) == scheme[i];
            if (same) {
                text.remove_prefix(scheme.size());
                break;
            }
        }
    }
    SipAddress address;
    const auto at = text.rfind('@');
    if (at != std::string_view::npos) {
        address.user = text.substr(0, at);
        text.remove_prefix(at + 1);
    }
    // Parameters and headers follow the host.
    address.host = text.substr(0, text.find_first_of(";?"));
    if (at == std::string_view::npos)
        address.user = {};
    return address;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

bool BaresipDialledPeer(std::string_view target, std::string_view peerUri)
{
    const SipAddress dialled = SipAddressOf(target);
    const SipAddress peer = SipAddressOf(peerUri);
    if (peer.host.empty())
        return false;
    if (target.find('@') != std::string_view::npos)
        return !dialled.user.empty() && dialled.user == peer.user
            && SameIgnoringCase(dialled.host, peer.host);
    // A plain number or name: the user part, with the account's domain added
    // (or an address of its own, dialled as it is).
    if (!peer.user.empty())
        return dialled.host == peer.user;
    return SameIgnoringCase(dialled.host, peer.host);
}

std::vector<std::string> BaresipListedCallIds(std::string_view output)
{
    std::vector<std::string> ids;
    constexpr std::string_view mark = ", id ";
    for (std::size_t at = output.find(mark); at != std::string_view::npos; at = output.find(mark, at)) {
        at += mark.size();
        const auto end = output.find(']', at);
        if (end == std::string_view::npos)
            break;
        const std::string_view id = output.substr(at, end - at);
        if (!id.empty() && id.find_first_of(" \n") == std::string_view::npos)
            ids.emplace_back(id);
        at = end;
    }
    return ids;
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
