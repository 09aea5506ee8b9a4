#pragma once

#include <string_view>

namespace tellaro {

// ModemManager's D-Bus names and the values of its enumerations that Tellaro
// reads (as its API defines them; the bus carries them as plain integers).

inline constexpr std::string_view ModemManagerService = "org.freedesktop.ModemManager1";
inline constexpr std::string_view ModemManagerPath = "/org/freedesktop/ModemManager1";
inline constexpr std::string_view ModemInterface = "org.freedesktop.ModemManager1.Modem";
inline constexpr std::string_view VoiceInterface = "org.freedesktop.ModemManager1.Modem.Voice";
inline constexpr std::string_view CallInterface = "org.freedesktop.ModemManager1.Call";

// MMModemState
enum class MmModemState : int
{
    Failed = -1,
    Unknown = 0,
    Initializing = 1,
    Locked = 2,
    Disabled = 3,
    Disabling = 4,
    Enabling = 5,
    Enabled = 6,
    Searching = 7,
    Registered = 8,
    Disconnecting = 9,
    Connecting = 10,
    Connected = 11,
};

// MMModemLock (the UnlockRequired property)
enum class MmModemLock : unsigned
{
    Unknown = 0,
    None = 1,
    SimPin = 2,
    SimPin2 = 3,
    SimPuk = 4,
    SimPuk2 = 5,
    // 6 to 16: the network, service-provider and corporate personalisation
    // locks, PINs on even values and PUKs on odd ones.
};

// MMModemStateFailedReason
enum class MmModemStateFailedReason : unsigned
{
    None = 0,
    Unknown = 1,
    SimMissing = 2,
    SimError = 3,
};

// MMCallState
enum class MmCallState : int
{
    Unknown = 0,
    Dialing = 1,
    RingingOut = 2,
    RingingIn = 3,
    Active = 4,
    Held = 5,
    Waiting = 6,
    Terminated = 7,
};

// MMCallStateReason
enum class MmCallStateReason : int
{
    Unknown = 0,
    OutgoingStarted = 1,
    IncomingNew = 2,
    Accepted = 3,
    Terminated = 4,
    RefusedOrBusy = 5,
    Error = 6,
    AudioSetupFailed = 7,
    Transferred = 8,
    Deflected = 9,
};

} // namespace tellaro
