#include "dialer/LocalUser.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tellaro {

std::uint32_t CurrentUserId()
{
    return static_cast<std::uint32_t>(::getuid());
}

std::string UserName(std::uint32_t uid)
{
    std::vector<char> buffer(1024);
    for (;;) {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < 65536) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (error == 0 && found && found->pw_name && *found->pw_name)
            return found->pw_name;
        return "user " + std::to_string(uid);
    }
}

} // namespace tellaro
