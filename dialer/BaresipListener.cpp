/*
 * Works out from the system's socket tables who would take a connection to baresip's control port,
 * and words the advice shown to the user. Find asks for the sockets serving the address and
 * compares their owners with the current user. The openToAll socket it may leave is what
 * OpenControlPortWarning takes to name the line to change.
 */
#include "dialer/BaresipListener.h"

#include "dialer/LocalUser.h"

#include <vector>

namespace tellaro {

BaresipListener BaresipListener::Find(
    const std::optional<ListeningSockets>& listeners, const BaresipAddress& address)
{
    BaresipListener found;
    // Without tables the holder stays Unknown, which is kept apart from Nobody, where the tables
    // were read and no socket matched.
    if (!listeners)
        return found;
    const std::vector<ListeningSocket> serving = listeners->Serving(address.host, address.port);
    if (serving.empty()) {
        found.holder = Holder::Nobody;
        return found;
    }
    const std::uint32_t me = CurrentUserId();
    // One socket of another user decides the result, even beside this user's own, and openToAll
    // then stays empty.
    for (const ListeningSocket& socket : serving) {
        if (socket.uid != me) {
            found.holder = Holder::AnotherUser;
            found.uid = socket.uid;
            return found;
        }
    }
    found.holder = Holder::ThisUser;
    found.uid = me;
    for (const ListeningSocket& socket : serving) {
        if (socket.OnAllAddresses()) {
            found.openToAll = socket;
            break;
        }
    }
    return found;
}

std::string OpenControlPortWarning(const ListeningSocket& openToAll, const BaresipAddress& address)
{
    // Appended, not "[" + temporary: GCC 12 at -O3 takes that prepend for an
    // overlapping copy and warns (-Wrestrict).
    std::string open;
    // Brackets keep an IPv6 address's own colons apart from the one before the port, as in
    // "[::]:4444".
    if (openToAll.v6)
        open += '[';
    open += openToAll.AddressText();
    if (openToAll.v6)
        open += ']';
    open += ':';
    open += std::to_string(openToAll.port);
    return "baresip's control port listens on all addresses (" + open
        + "), so any computer that reaches this one can place calls on your SIP account through it. In "
          "baresip's config file (~/.baresip/config), change the line \"ctrl_tcp_listen\t"
        + open + "\" to \"ctrl_tcp_listen\t" + address.Text() + "\" and start baresip again.";
}

std::string BaresipControlPortAdvice(const BaresipAddress& address)
{
    return "Start baresip with these lines in its config file (~/.baresip/config), made by editing the ones "
           "it has there, since baresip takes the first ctrl_tcp_listen line it finds:\n"
           "module_app\tctrl_tcp.so\nctrl_tcp_listen\t"
        + address.Text();
}

} // namespace tellaro
