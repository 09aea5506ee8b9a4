#pragma once

#include <cstdint>
#include <string>

namespace tellaro {

// The user accounts of this computer, as far as telling whose program holds
// a socket needs them.

// The user running Tellaro (its real user id; 0 where the system has none).
std::uint32_t CurrentUserId();

// The account's name ("alice", "nobody"), or "user 1234" when the system
// knows no name for it.
std::string UserName(std::uint32_t uid);

} // namespace tellaro
