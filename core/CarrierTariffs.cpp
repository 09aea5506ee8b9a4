#include "core/CarrierTariffs.h"

namespace tellaro {

CarrierTariffs CarrierTariffs::Read(const std::string& folder)
{
    CarrierTariffs tariffs;
    tariffs.Reread(folder, false);
    tariffs.Reread(folder, true);
    return tariffs;
}

void CarrierTariffs::Reread(const std::string& folder, bool carrierChecked)
{
    (carrierChecked ? m_carrier : m_normal) = TariffChoice::Read(folder, carrierChecked);
}

} // namespace tellaro
