#pragma once

namespace tellaro {

// The main window's boxes as a tariff sees them: the Weekend box prices
// every block as on a Saturday at its own time of day, the Mobile box puts
// the number in the zone "mobile".
struct TariffBoxes
{
    bool Weekend = false;
    bool Mobile = false;
};

} // namespace tellaro
