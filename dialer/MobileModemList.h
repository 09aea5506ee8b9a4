#pragma once

#include "core/AnsiString.h"
#include "dialer/MobileModem.h"

#include <string>
#include <vector>

namespace tellaro {

// The voice modems ModemManager manages now, as the bus reports them coming
// and going. A modem is known by its object path while it is there and found
// again by its equipment identifier (through its port-box text), never by a
// path, which changes with every replug.
class MobileModemList
{
public:
    // Adds the modem, or replaces what was known under its object path. A
    // modem with the same equipment identifier under another path (the bus
    // has not yet said the old one left) is replaced too.
    void Put(MobileModem modem);
    // Forgets the modem at this object path; false when none was there.
    bool Remove(const std::string& objectPath);
    void Clear() { m_modems.clear(); }

    // The port-box texts, sorted, each once (two modems that would show the
    // same text show it once: the first one found takes calls).
    std::vector<AnsiString> LineNames() const;

    const MobileModem* FindByLineName(const AnsiString& name) const;
    const MobileModem* FindByObjectPath(const std::string& objectPath) const;
    const MobileModem* FindByEquipmentIdentifier(const std::string& equipmentIdentifier) const;

    // The port-box text of the modem one of whose ports is devicePath (a real
    // path); empty when none.
    AnsiString LineHoldingDevice(const std::string& devicePath) const;

private:
    std::vector<MobileModem> m_modems; // in the order they came
};

} // namespace tellaro
