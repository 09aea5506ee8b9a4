#pragma once

#include "dialer/IRegistryReader.h"

namespace tellaro {

// The registry of this Windows system, read with RegGetValueW; values that
// hold environment variables (REG_EXPAND_SZ) are expanded.
class Win32RegistryReader : public IRegistryReader
{
public:
    std::optional<std::string> StringValue(
        Root root, const std::string& key, const std::string& name) const override;
};

} // namespace tellaro
