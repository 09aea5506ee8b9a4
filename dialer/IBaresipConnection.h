#pragma once

#include <string>

namespace tellaro {

// The connection to baresip's control port as BaresipCall uses it; the
// transport (a socket on the window's thread) implements it. Every call
// returns at once.
class IBaresipConnection
{
public:
    virtual ~IBaresipConnection() = default;

    // Queues bytes for baresip, in order.
    virtual void Send(const std::string& bytes) = 0;
    // True: a command awaits its response; (re)starts the response time
    // limit, which ends in BaresipCall::ResponseOverdue. False: stops it.
    virtual void WaitForResponse(bool waiting) = 0;
    // The call is over: closes the connection (later, outside the caller's
    // stack) and reports nothing more.
    virtual void Close() = 0;
};

} // namespace tellaro
