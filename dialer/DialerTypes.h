#pragma once

#include <cstdint>

namespace tellaro {

// Serial port used in direct mode: the port name is "COM" followed by the
// digit ordinal + 1.
enum TComPort : std::uint8_t
{
    dpCOM1 = 0,
    dpCOM2 = 1,
    dpCOM3 = 2,
    dpCOM4 = 3,
};

// Language of every message the dialer shows.
enum TLanguage : std::uint8_t
{
    dlEnglish = 0,
    dlDutch = 1,
    dlGerman = 2,
    dlFrench = 3,
    dlItalian = 4,
    dlSpanish = 5,
};

// Direct modem dialling or assisted telephony.
enum TMode : std::uint8_t
{
    mDirect = 0,
    mTapi = 1,
};

} // namespace tellaro
