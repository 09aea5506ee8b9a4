/*
 * Holds at most one read TariffChoice for each state of the carrier box and decides when the disk
 * is read again. Fresh reads a missing or changed choice, Refresh only a changed one, and Take
 * fills slots still empty.
 */
#include "core/TariffFiles.h"

#include <utility>

namespace tellaro {

TariffFiles::TariffFiles(std::string folder)
    : m_folder(std::move(folder))
{ }

std::optional<TariffChoice>& TariffFiles::Slot(bool carrierChecked)
{
    return carrierChecked ? m_carrier : m_normal;
}

const TariffChoice* TariffFiles::Held(bool carrierChecked) const
{
    const std::optional<TariffChoice>& slot = carrierChecked ? m_carrier : m_normal;
    return slot ? &*slot : nullptr;
}

const TariffChoice& TariffFiles::Fresh(bool carrierChecked)
{
    std::optional<TariffChoice>& slot = Slot(carrierChecked);
    if (!slot || slot->ChangedOnDisk(m_folder))
        slot = TariffChoice::Read(m_folder, carrierChecked);
    return *slot;
}

void TariffFiles::Refresh(bool carrierChecked)
{
    std::optional<TariffChoice>& slot = Slot(carrierChecked);
    if (slot && slot->ChangedOnDisk(m_folder))
        slot = TariffChoice::Read(m_folder, carrierChecked);
}

void TariffFiles::Take(const CarrierTariffs& read)
{
    for (const bool carrier : { false, true }) {
        std::optional<TariffChoice>& slot = Slot(carrier);
        // A slot filled meanwhile wins: overwriting it would also change the choice behind a
        // pointer from Held.
        if (!slot)
            slot = read.For(carrier);
    }
}

} // namespace tellaro
