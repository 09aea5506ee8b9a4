#pragma once

#include <optional>
#include <string>

namespace tellaro {

// Reads string values of the Windows registry (a fake in the tests).
class IRegistryReader
{
public:
    enum class Root
    {
        CurrentUser, // HKEY_CURRENT_USER
        LocalMachine, // HKEY_LOCAL_MACHINE
    };

    virtual ~IRegistryReader() = default;

    // The string value `name` of the key (its default value when `name` is
    // empty), in UTF-8; nothing when the key or the value is missing or the
    // value is not a string. `key` is written with backslashes, below the
    // root: "Software\\Classes\\tel".
    virtual std::optional<std::string> StringValue(
        Root root, const std::string& key, const std::string& name) const = 0;
};

} // namespace tellaro
