#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// Where baresip's control port listens. Tellaro talks to baresip on this
// computer only: the host is a loopback address, so that no command (and no
// number dialled) leaves the machine and no other machine can answer as if
// it were baresip.
struct BaresipAddress
{
    // The environment variable that overrides the default.
    static constexpr const char* Variable = "TELLARO_BARESIP";
    static constexpr std::uint16_t DefaultPort = 4444;

    std::string host = "127.0.0.1"; // a numeric address: 127.x.x.x or ::1
    std::uint16_t port = DefaultPort;

    // "127.0.0.1:4444", "[::1]:4444".
    std::string Text() const;

    // The address from the variable's value: HOST:PORT, HOST one of
    // 127.0.0.0/8 (four decimal parts), ::1 (written [::1] or ::1) or
    // localhost (taken as 127.0.0.1, never looked up), PORT 1 to 65535. An
    // empty or missing value gives the default. Anything else returns
    // nothing, and error names the variable and says what it may hold.
    static std::optional<BaresipAddress> FromVariable(const char* value, std::string& error);
};

} // namespace tellaro
