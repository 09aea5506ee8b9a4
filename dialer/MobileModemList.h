#pragma once

#include "core/AnsiString.h"
#include "dialer/MobileModem.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tellaro {

// The voice modems ModemManager manages now, as the bus reports them coming
// and going. A modem is known by its object path while it is there and found
// again by its equipment identifier (through its port-box text), never by a
// path, which changes with every replug.
//
// Each modem has one port-box text: its model and the last four characters
// of its identifier, or more of them where two modems would share the text
// ("Acme (47518)" beside "Acme (57518)"). Every operation costs no more than
// a logarithm of the number of modems, besides the modems that share a text
// with the one it touches, so a bus that announces thousands of modems one
// by one costs each announcement little.
class MobileModemList
{
public:
    // Adds the modem, or replaces what was known under its object path. A
    // modem with the same equipment identifier under another path (the bus
    // has not yet said the old one left) is replaced too.
    void Put(MobileModem modem);
    // Forgets the modem at this object path; false when none was there.
    bool Remove(const std::string& objectPath);
    void Clear();
    std::size_t Size() const { return m_modems.size(); }

    // The port-box texts, sorted, each once (two modems whose texts are the
    // same however much of their identifiers they show, which no two real
    // modems are, show one text: the first one by object path takes calls).
    std::vector<AnsiString> LineNames() const;

    // The modem a port-box text names: the one that shows this text now, or
    // else the one this text named when it was saved, with more or fewer of
    // its identifier's characters ("Acme (7518)" kept in the settings while
    // a second "Acme" made it "Acme (47518)"). Nothing when no modem matches,
    // or when several do (ambiguous is then set).
    const MobileModem* FindByLineName(const AnsiString& name, bool* ambiguous = nullptr) const;
    const MobileModem* FindByObjectPath(const std::string& objectPath) const;
    const MobileModem* FindByEquipmentIdentifier(const std::string& equipmentIdentifier) const;

    // The port-box text of the modem one of whose ports is devicePath (a real
    // path); empty when none.
    AnsiString LineHoldingDevice(const std::string& devicePath) const;

    // The object paths of the modems listed.
    std::vector<std::string> ObjectPaths() const;

    // The port-box text of the modem at this object path; empty when none.
    AnsiString LineNameOf(const std::string& objectPath) const;

private:
    struct Entry
    {
        MobileModem modem;
        AnsiString shortName; // with four characters of the identifier: the modems sharing it
        AnsiString name; // the text shown now
    };

    void Name(const AnsiString& shortName);
    void Unlist(const std::string& objectPath);

    std::map<std::string, Entry> m_modems; // by object path
    std::map<std::string, std::string> m_pathById; // equipment identifier -> object path
    std::map<AnsiString, std::set<std::string>> m_sharing; // short name -> object paths
    std::map<AnsiString, std::set<std::string>> m_byName; // text shown -> object paths
};

} // namespace tellaro
