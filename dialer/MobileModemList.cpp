#include "dialer/MobileModemList.h"

#include "core/Cp1252.h"

#include <algorithm>

namespace tellaro {

namespace {

// The identifier as a port-box text shows it, one byte a character.
AnsiString ShownIdentifier(const std::string& equipmentIdentifier)
{
    return Utf8ToCp1252Lossy(MobileModemIdentifierText(equipmentIdentifier));
}

std::size_t CommonEnd(const AnsiString& a, const AnsiString& b)
{
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

} // namespace

void MobileModemList::Put(MobileModem modem)
{
    Remove(modem.objectPath);
    if (!modem.equipmentIdentifier.empty())
        if (auto same = m_pathById.find(modem.equipmentIdentifier); same != m_pathById.end())
            Remove(std::string(same->second));
    const std::string path = modem.objectPath;
    Entry entry;
    entry.shortName = MobileModemLineName(modem.model, modem.equipmentIdentifier);
    if (!modem.equipmentIdentifier.empty())
        m_pathById[modem.equipmentIdentifier] = path;
    entry.modem = std::move(modem);
    const AnsiString shortName = entry.shortName;
    m_modems.emplace(path, std::move(entry));
    m_sharing[shortName].insert(path);
    Name(shortName);
}

bool MobileModemList::Remove(const std::string& objectPath)
{
    auto found = m_modems.find(objectPath);
    if (found == m_modems.end())
        return false;
    const AnsiString shortName = found->second.shortName;
    Unlist(objectPath);
    const std::string& id = found->second.modem.equipmentIdentifier;
    if (auto byId = m_pathById.find(id); byId != m_pathById.end() && byId->second == objectPath)
        m_pathById.erase(byId);
    m_modems.erase(found);
    auto sharing = m_sharing.find(shortName);
    sharing->second.erase(objectPath);
    if (sharing->second.empty())
        m_sharing.erase(sharing);
    else
        Name(shortName); // the others may need fewer characters now
    return true;
}

void MobileModemList::Clear()
{
    m_modems.clear();
    m_pathById.clear();
    m_sharing.clear();
    m_byName.clear();
}

void MobileModemList::Unlist(const std::string& objectPath)
{
    Entry& entry = m_modems.at(objectPath);
    if (entry.name.empty())
        return;
    auto named = m_byName.find(entry.name);
    named->second.erase(objectPath);
    if (named->second.empty())
        m_byName.erase(named);
    entry.name.clear();
}

void MobileModemList::Name(const AnsiString& shortName)
{
    // The modems that would share the text, ordered by their identifiers
    // read from the end: each differs from all the others in no fewer
    // characters than from its neighbours.
    struct Member
    {
        Entry* entry;
        AnsiString id;
    };
    std::vector<Member> members;
    for (const std::string& path : m_sharing.at(shortName)) {
        Entry& entry = m_modems.at(path);
        members.push_back({ &entry, ShownIdentifier(entry.modem.equipmentIdentifier) });
    }
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return std::lexicographical_compare(a.id.rbegin(), a.id.rend(), b.id.rbegin(), b.id.rend());
    });
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::size_t shown = 4;
        if (i > 0)
            shown = std::max(shown, CommonEnd(members[i].id, members[i - 1].id) + 1);
        if (i + 1 < members.size())
            shown = std::max(shown, CommonEnd(members[i].id, members[i + 1].id) + 1);
        Entry& entry = *members[i].entry;
        const std::string& path = entry.modem.objectPath;
        const AnsiString name
            = MobileModemLineName(entry.modem.model, entry.modem.equipmentIdentifier, shown);
        if (name == entry.name)
            continue;
        Unlist(path);
        entry.name = name;
        m_byName[name].insert(path);
    }
}

std::vector<AnsiString> MobileModemList::LineNames() const
{
    std::vector<AnsiString> names;
    names.reserve(m_byName.size());
    for (const auto& [name, paths] : m_byName)
        names.push_back(name);
    return names;
}

const MobileModem* MobileModemList::FindByLineName(const AnsiString& name, bool* ambiguous) const
{
    if (ambiguous)
        *ambiguous = false;
    if (auto named = m_byName.find(name); named != m_byName.end())
        return &m_modems.at(*named->second.begin()).modem;
    // A text saved when the modem showed more or fewer characters of its
    // identifier: the modem that would show it with that many.
    const auto open = name.rfind(" (");
    if (!LooksLikeMobileModemLineName(name) || open == std::string::npos)
        return nullptr;
    const std::size_t shown = name.size() - open - 3;
    const MobileModem* match = nullptr;
    for (const auto& [path, entry] : m_modems) {
        if (MobileModemLineName(entry.modem.model, entry.modem.equipmentIdentifier, shown) != name)
            continue;
        if (match) {
            if (ambiguous)
                *ambiguous = true;
            return nullptr;
        }
        match = &entry.modem;
    }
    return match;
}

const MobileModem* MobileModemList::FindByObjectPath(const std::string& objectPath) const
{
    auto found = m_modems.find(objectPath);
    return found == m_modems.end() ? nullptr : &found->second.modem;
}

const MobileModem* MobileModemList::FindByEquipmentIdentifier(const std::string& equipmentIdentifier) const
{
    if (equipmentIdentifier.empty())
        return nullptr;
    auto found = m_pathById.find(equipmentIdentifier);
    return found == m_pathById.end() ? nullptr : FindByObjectPath(found->second);
}

AnsiString MobileModemList::LineHoldingDevice(const std::string& devicePath) const
{
    for (const auto& [path, entry] : m_modems)
        if (MobileModemHoldsDevice(entry.modem, devicePath))
            return entry.name;
    return {};
}

std::vector<std::string> MobileModemList::ObjectPaths() const
{
    std::vector<std::string> paths;
    paths.reserve(m_modems.size());
    for (const auto& [path, entry] : m_modems)
        paths.push_back(path);
    return paths;
}

AnsiString MobileModemList::LineNameOf(const std::string& objectPath) const
{
    auto found = m_modems.find(objectPath);
    return found == m_modems.end() ? AnsiString() : found->second.name;
}

} // namespace tellaro
