#pragma once

#include "core/CarrierTariffs.h"
#include "core/TariffChoice.h"

#include <optional>
#include <string>

namespace tellaro {

// The tariff files of both carrier choices as the program holds them from
// one call to the next. Each is read once, and again only when its file
// changed on disk since (TariffChoice::ChangedOnDisk: a look at its name, no
// read), so that a tariff edited while the program runs prices the next
// call, and asking what a call would cost reads nothing. Used on one thread
// (the window's); a choice read on another is handed over with Take.
class TariffFiles
{
public:
    // The program folder, ending with a separator.
    explicit TariffFiles(std::string folder);

    const std::string& Folder() const { return m_folder; }

    // The choice of the carrier box's state as it was read last; null while
    // it was never read. Valid until the choice is read again.
    const TariffChoice* Held(bool carrierChecked) const;

    // The choice, read now when it was never read or its file changed since
    // it was: what a Dial prices with.
    const TariffChoice& Fresh(bool carrierChecked);

    // A held choice whose file changed is read again; one never read is left
    // for the read under way (Take) or the next Fresh.
    void Refresh(bool carrierChecked);

    // Both choices read elsewhere from this folder (the start-up's read on a
    // thread of its own): each is taken unless it was read here meanwhile,
    // which is as new.
    void Take(const CarrierTariffs& read);

private:
    std::optional<TariffChoice>& Slot(bool carrierChecked);

    std::string m_folder;
    std::optional<TariffChoice> m_normal;
    std::optional<TariffChoice> m_carrier;
};

} // namespace tellaro
