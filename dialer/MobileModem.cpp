#include "dialer/MobileModem.h"

#include "core/Cp1252.h"
#include "dialer/PeerText.h"

#include <algorithm>

namespace tellaro {

namespace {

// The last `count` characters (code points) of UTF-8 text.
std::string_view LastCharacters(std::string_view text, std::size_t count)
{
    std::size_t start = text.size();
    for (std::size_t chars = 0; chars < count && start > 0; ++chars) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
    }
    return text.substr(start);
}

} // namespace

std::string MobileModemIdentifierText(std::string_view equipmentIdentifier)
{
    // The end is what is shown: the peer's filter sees no more of it than it
    // keeps whole.
    const std::size_t tail = std::min(equipmentIdentifier.size(), PeerTextLimit);
    return PeerText(equipmentIdentifier.substr(equipmentIdentifier.size() - tail));
}

AnsiString MobileModemLineName(
    std::string_view model, std::string_view equipmentIdentifier, std::size_t idChars)
{
    // Windows-1252 from here on: one byte a character, so sizes count
    // characters.
    AnsiString name = Utf8ToCp1252Lossy(PeerText(model));
    if (name.empty())
        name = "Mobile modem";
    const std::string id = MobileModemIdentifierText(equipmentIdentifier);
    AnsiString suffix;
    if (!id.empty()) {
        // Characters, not bytes: an identifier is ASCII in practice, but a
        // cut inside a UTF-8 sequence would leave garbage.
        const std::size_t shown = std::min(std::max<std::size_t>(idChars, 1), MobileModemIdentifierShown);
        suffix = " (" + Utf8ToCp1252Lossy(LastCharacters(id, shown)) + ")";
    }
    if (name.size() + suffix.size() > MobileModemNameLimit) {
        constexpr std::string_view cut = "...";
        name.resize(MobileModemNameLimit - suffix.size() - cut.size());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        name += cut;
    }
    return name + suffix;
}

bool LooksLikeMobileModemLineName(const AnsiString& text)
{
    if (text.size() < 4 || text.back() != ')')
        return false;
    const auto open = text.rfind(" (");
    if (open == std::string::npos || open == 0)
        return false;
    const std::size_t idLength = text.size() - open - 3;
    return idLength >= 1 && idLength <= MobileModemIdentifierShown
        && text.find_first_of("()", open + 2) == text.size() - 1;
}

bool MobileModemHoldsDevice(const MobileModem& modem, std::string_view devicePath)
{
    constexpr std::string_view devFolder = "/dev/";
    if (devicePath.substr(0, devFolder.size()) != devFolder)
        return false;
    const std::string_view name = devicePath.substr(devFolder.size());
    if (name.empty())
        return false;
    return name == modem.primaryPort
        || std::find(modem.ports.begin(), modem.ports.end(), name) != modem.ports.end();
}

std::string MobileModemDialString(const AnsiString& number)
{
    std::string out;
    bool anyDigit = false;
    for (const char c : number) {
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            out += c;
        } else if (c == '+') {
            if (!out.empty())
                return {};
            out += c;
        } else if (c == '*' || c == '#' || c == ',') {
            out += c;
        } else if (c == ' ' || c == '-' || c == '.' || c == '/' || c == '(' || c == ')') {
            continue;
        } else {
            return {};
        }
    }
    return anyDigit ? out : std::string();
}

} // namespace tellaro
