#pragma once

#include "dialer/BaresipAddress.h"
#include "dialer/ListeningSockets.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tellaro {

// Who would take a connection to baresip's control port, as the system's
// socket tables show it: the rule a dial follows before it tells the port a
// number, and that `tellaro --check-lines` reports.
struct BaresipListener
{
    enum class Holder
    {
        Unknown, // the system shows no socket tables: no owner can be told
        Nobody, // no socket listens there
        AnotherUser, // a socket there is another user's: it is told nothing
        ThisUser, // every socket there is this user's
    };

    Holder holder = Holder::Unknown;
    std::uint32_t uid = 0; // AnotherUser: that user; ThisUser: this one
    // ThisUser: one of the sockets that listens on all addresses (open to
    // other computers), when one does.
    std::optional<ListeningSocket> openToAll;

    // Who holds the sockets of listeners that take a connection to address
    // (ListeningSockets::Serving); Unknown when listeners is nothing.
    static BaresipListener Find(
        const std::optional<ListeningSockets>& listeners, const BaresipAddress& address);
};

// The warning of a control port open to other computers: what it lets them
// do and which line of baresip's config to change to what (UTF-8).
std::string OpenControlPortWarning(const ListeningSocket& openToAll, const BaresipAddress& address);

// How to open baresip's control port at address, on this computer only: a
// sentence that says to edit the config file's own lines (baresip takes the
// first ctrl_tcp_listen line it finds, and its default one listens on all
// addresses), then the two lines, "module_app\tctrl_tcp.so" and
// "ctrl_tcp_listen\t127.0.0.1:4444", each after a line feed (UTF-8).
std::string BaresipControlPortAdvice(const BaresipAddress& address);

} // namespace tellaro
