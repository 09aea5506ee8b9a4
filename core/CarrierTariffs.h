#pragma once

#include "core/TariffChoice.h"

#include <string>

namespace tellaro {

// The tariff files of both carrier choices, each read once, so that the main
// window can ask what a call would cost without reading a file, and price
// the finished call. A choice whose file changed is read again with Reread.
class CarrierTariffs
{
public:
    // Both files of the program folder (ending with a separator).
    static CarrierTariffs Read(const std::string& folder);

    // The choice of the carrier box's state.
    const TariffChoice& For(bool carrierChecked) const { return carrierChecked ? m_carrier : m_normal; }

    void Reread(const std::string& folder, bool carrierChecked);

private:
    TariffChoice m_normal;
    TariffChoice m_carrier;
};

} // namespace tellaro
