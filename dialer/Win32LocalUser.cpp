#include "dialer/LocalUser.h"

namespace tellaro {

// Windows shows no socket's owner in a table Tellaro reads
// (ListeningSockets::OfThisComputer finds none), so no user is ever named.

std::uint32_t CurrentUserId()
{
    return 0;
}

std::string UserName(std::uint32_t uid)
{
    return "user " + std::to_string(uid);
}

} // namespace tellaro
