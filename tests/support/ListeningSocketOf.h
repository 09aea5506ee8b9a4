#pragma once

#include "dialer/ListeningSockets.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace tellaro::test {

// A listening socket as the system's tables list it: host an IPv4 address in
// dots, or an IPv6 one (only "::1" gets its bytes; any other stands for the
// unspecified address), its port and its owner's uid.
inline ListeningSocket ListeningSocketOf(const std::string& host, std::uint16_t port, std::uint32_t uid)
{
    ListeningSocket socket;
    socket.v6 = host.find(':') != std::string::npos;
    socket.port = port;
    socket.uid = uid;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!socket.v6 && std::sscanf(host.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4)
        socket.address = { static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
            static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d) };
    if (host == "::1")
        socket.address[15] = 1;
    return socket;
}

} // namespace tellaro::test
