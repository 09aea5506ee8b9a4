#pragma once

#include "core/AnsiString.h"
#include "dialer/ModemManagerTypes.h"

#include <string>

namespace tellaro {

// A modem's state as ModemManager reports it (the Modem interface's State,
// UnlockRequired and StateFailedReason properties, as the bus gives them).
struct MobileModemStatus
{
    int state = static_cast<int>(MmModemState::Unknown);
    unsigned unlockRequired = static_cast<unsigned>(MmModemLock::Unknown);
    unsigned failedReason = static_cast<unsigned>(MmModemStateFailedReason::None);
};

// What a dial does next with a modem in this state.
enum class ModemReadinessStep
{
    Dial, // registered with a network: place the call
    Enable, // switched off: enable it, then look again
    Wait, // on its way (starting, enabling, searching for a network): wait for its next state
    Refuse, // it cannot call: say why (message)
};

struct ModemReadiness
{
    ModemReadinessStep step;
    std::string message; // Refuse only: what is wrong and what to do (UTF-8)
};

// lineName is the modem's port-box text (Windows-1252), named in messages.
ModemReadiness CheckMobileModem(const MobileModemStatus& status, const AnsiString& lineName);

// The message for a modem that stayed in this state while a dial waited for
// it to become ready: not registered, still starting, or as CheckMobileModem
// would refuse it.
std::string MobileModemNotReadyMessage(const MobileModemStatus& status, const AnsiString& lineName);

} // namespace tellaro
