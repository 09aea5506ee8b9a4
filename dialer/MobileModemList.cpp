#include "dialer/MobileModemList.h"

#include <algorithm>

namespace tellaro {

void MobileModemList::Put(MobileModem modem)
{
    std::erase_if(m_modems, [&](const MobileModem& known) {
        return known.objectPath == modem.objectPath
            || (!modem.equipmentIdentifier.empty() && known.equipmentIdentifier == modem.equipmentIdentifier);
    });
    m_modems.push_back(std::move(modem));
}

bool MobileModemList::Remove(const std::string& objectPath)
{
    return std::erase_if(m_modems, [&](const MobileModem& known) { return known.objectPath == objectPath; })
        > 0;
}

std::vector<AnsiString> MobileModemList::LineNames() const
{
    std::vector<AnsiString> names;
    for (const MobileModem& modem : m_modems)
        names.push_back(MobileModemLineName(modem.model, modem.equipmentIdentifier));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

const MobileModem* MobileModemList::FindByLineName(const AnsiString& name) const
{
    for (const MobileModem& modem : m_modems)
        if (MobileModemLineName(modem.model, modem.equipmentIdentifier) == name)
            return &modem;
    return nullptr;
}

const MobileModem* MobileModemList::FindByObjectPath(const std::string& objectPath) const
{
    for (const MobileModem& modem : m_modems)
        if (modem.objectPath == objectPath)
            return &modem;
    return nullptr;
}

const MobileModem* MobileModemList::FindByEquipmentIdentifier(const std::string& equipmentIdentifier) const
{
    if (equipmentIdentifier.empty())
        return nullptr;
    for (const MobileModem& modem : m_modems)
        if (modem.equipmentIdentifier == equipmentIdentifier)
            return &modem;
    return nullptr;
}

AnsiString MobileModemList::LineHoldingDevice(const std::string& devicePath) const
{
    for (const MobileModem& modem : m_modems)
        if (MobileModemHoldsDevice(modem, devicePath))
            return MobileModemLineName(modem.model, modem.equipmentIdentifier);
    return {};
}

} // namespace tellaro
