#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// One TCP socket that listens on this computer, as the system lists it.
struct ListeningSocket
{
    bool v6 = false;
    // The local address in network order; an IPv4 one in the first four bytes.
    std::array<std::uint8_t, 16> address {};
    std::uint16_t port = 0;
    std::uint32_t uid = 0; // the user who owns the socket
    std::uint64_t inode = 0; // the socket's inode: which process holds it

    // Bound to every address of its family: 0.0.0.0 or ::.
    bool OnAllAddresses() const;
    // "127.0.0.1", "0.0.0.0", "::1", "::", "::ffff:127.0.0.1", "fe80::1".
    std::string AddressText() const;
};

// The TCP sockets that listen on this computer and who owns them, read from
// the system's socket tables (Linux: /proc/net/tcp and /proc/net/tcp6, which
// list every socket of the computer's network, whoever holds it). Which
// local addresses listen on a port, with their owners: for telling whose
// program answers at a control port before anything is sent to it, and
// whether that port is open to other computers too.
class ListeningSockets
{
public:
    ListeningSockets() = default;
    explicit ListeningSockets(std::vector<ListeningSocket> sockets);

    // The listening sockets (state 0A) of one table's text: /proc/net/tcp's
    // when v6 is false, tcp6's when true. A line that does not read as a
    // socket of that table (a header, garbage, a cut line) is skipped.
    static std::vector<ListeningSocket> Read(std::string_view table, bool v6);

    // Both tables of this computer, read through the file layer. Nothing
    // when neither can be read: a system that does not show them (not
    // Linux), where no owner can be told.
    static std::optional<ListeningSockets> OfThisComputer();

    // The sockets of this computer that take a connection to host:port (see
    // Serving), reading no more of the tables than that needs: the system
    // walks every bucket of its socket table for each read of one (a few
    // milliseconds on a large machine, for the table and its end). For an
    // IPv4 host the IPv6 table is read only when the IPv4 one shows no such
    // socket: no other socket can take that port then (the system refuses a
    // second listener on it, of another user above all). Nothing where the
    // system shows no tables.
    static std::optional<ListeningSockets> ServingOnThisComputer(std::string_view host, std::uint16_t port);

    const std::vector<ListeningSocket>& All() const { return m_sockets; }

    // The sockets listening on port, on whichever address.
    std::vector<ListeningSocket> OnPort(std::uint16_t port) const;

    // The sockets that take a connection to host:port (host a numeric IPv4
    // or IPv6 address): one bound to host itself, or to all addresses of
    // host's family, or, for an IPv4 host, an IPv6 socket on :: or on host
    // mapped into IPv6 (which take IPv4 connections unless made IPv6-only, a
    // choice the tables do not show: they count). Empty for a host that is
    // not a numeric address.
    std::vector<ListeningSocket> Serving(std::string_view host, std::uint16_t port) const;

private:
    std::vector<ListeningSocket> m_sockets;
};

} // namespace tellaro
