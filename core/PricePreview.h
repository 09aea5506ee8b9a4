#pragma once

#include "core/ITimeZone.h"
#include "core/LocalDateTime.h"
#include "core/RegionalSettings.h"
#include "core/TariffBoxes.h"
#include "core/TariffChoice.h"

#include <string>
#include <string_view>

namespace tellaro {

// What the main window's status bar says before Dial: what a call to the
// phone book's `number` (UTF-8, without the carrier prefix) would cost if it
// began at `now`, under `current` (the tariff of the carrier box's choice),
// with the window's boxes. The tariff's name, the zone, the rate per minute,
// the blocks when not 1/1 and the fee when not 0, amounts in the regional
// currency form:
//   "Acme Voice 2027, zone mobile: £0.150 a minute, blocks 60/1, fee £0.050."
// When `other` (the other carrier choice's tariff) prices the number too,
// its rate, and which of the two is cheaper for a three-minute call begun
// now:
//   "... Budget Line: £0.120 a minute; for 3 minutes now Budget Line is
//   cheaper (£0.360 against £0.500)."
// A broken `current` says its first error, a number it has no zone for why.
// Empty when `current` is null or has no file, and for a number without
// digits. Reads no file; quick enough for every tick of the clock.
std::string PricePreviewText(const TariffChoice* current, const TariffChoice* other, std::string_view number,
    TariffBoxes boxes, const LocalDateTime& now, const ITimeZone& zone, const RegionalSettings& regional);

} // namespace tellaro
