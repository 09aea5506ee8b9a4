#include "dialer/MobileModem.h"

#include "core/ControlCharacters.h"
#include "core/Cp1252.h"

#include <algorithm>

namespace tellaro {

namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

AnsiString MobileModemLineName(std::string_view model, std::string_view equipmentIdentifier)
{
    const std::string modelText = ControlCharactersAsBlanks(model);
    const std::string idText = ControlCharactersAsBlanks(equipmentIdentifier);
    std::string name(Trimmed(modelText));
    if (name.empty())
        name = "Mobile modem";
    const std::string_view id = Trimmed(idText);
    if (!id.empty()) {
        // The last four characters, not bytes: an identifier is ASCII in
        // practice, but a cut inside a UTF-8 sequence would leave garbage.
        std::size_t start = id.size();
        for (int chars = 0; chars < 4 && start > 0; ++chars) {
            --start;
            while (start > 0 && (static_cast<unsigned char>(id[start]) & 0xC0) == 0x80)
                --start;
        }
        name += " (";
        name += id.substr(start);
        name += ')';
    }
    return Utf8ToCp1252Lossy(name);
}

bool LooksLikeMobileModemLineName(const AnsiString& text)
{
    if (text.size() < 4 || text.back() != ')')
        return false;
    const auto open = text.rfind(" (");
    if (open == std::string::npos || open == 0)
        return false;
    const std::size_t idLength = text.size() - open - 3;
    return idLength >= 1 && idLength <= 4 && text.find_first_of("()", open + 2) == text.size() - 1;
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
