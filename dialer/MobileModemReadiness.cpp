#include "dialer/MobileModemReadiness.h"

#include "dialer/ModemManagerMessages.h"

namespace tellaro {

namespace {

bool IsPukLock(unsigned lock)
{
    // SIM PUK (4), SIM PUK2 (5), then the personalisation PUKs on odd values
    // from 7 on.
    return lock == static_cast<unsigned>(MmModemLock::SimPuk)
        || lock == static_cast<unsigned>(MmModemLock::SimPuk2) || (lock >= 7 && lock % 2 == 1);
}

} // namespace

ModemReadiness CheckMobileModem(const MobileModemStatus& status, const AnsiString& lineName)
{
    const bool lockKnown = status.unlockRequired != static_cast<unsigned>(MmModemLock::Unknown)
        && status.unlockRequired != static_cast<unsigned>(MmModemLock::None);
    const auto state = static_cast<MmModemState>(status.state);
    if (lockKnown || state == MmModemState::Locked) {
        if (IsPukLock(status.unlockRequired))
            return { ModemReadinessStep::Refuse, SimBlockedMessage(lineName) };
        return { ModemReadinessStep::Refuse, SimLockedMessage(lineName) };
    }
    switch (state) {
    case MmModemState::Failed:
        if (status.failedReason == static_cast<unsigned>(MmModemStateFailedReason::SimMissing))
            return { ModemReadinessStep::Refuse, NoSimMessage(lineName) };
        if (status.failedReason == static_cast<unsigned>(MmModemStateFailedReason::SimError))
            return { ModemReadinessStep::Refuse, SimUnusableMessage(lineName) };
        return { ModemReadinessStep::Refuse, ModemFailedMessage(lineName) };
    case MmModemState::Disabled:
        return { ModemReadinessStep::Enable, {} };
    case MmModemState::Registered:
    case MmModemState::Disconnecting:
    case MmModemState::Connecting:
    case MmModemState::Connected:
        return { ModemReadinessStep::Dial, {} };
    case MmModemState::Unknown:
    case MmModemState::Initializing:
    case MmModemState::Disabling:
    case MmModemState::Enabling:
    case MmModemState::Enabled:
    case MmModemState::Searching:
    case MmModemState::Locked:
        break;
    }
    if (status.state < static_cast<int>(MmModemState::Failed)
        || status.state > static_cast<int>(MmModemState::Connected))
        return { ModemReadinessStep::Refuse, ModemFailedMessage(lineName) };
    return { ModemReadinessStep::Wait, {} };
}

std::string MobileModemNotReadyMessage(const MobileModemStatus& status, const AnsiString& lineName)
{
    const ModemReadiness readiness = CheckMobileModem(status, lineName);
    if (readiness.step == ModemReadinessStep::Refuse)
        return readiness.message;
    const auto state = static_cast<MmModemState>(status.state);
    if (state == MmModemState::Enabled || state == MmModemState::Searching)
        return NotRegisteredMessage(lineName);
    return ModemStillStartingMessage(lineName);
}

} // namespace tellaro
