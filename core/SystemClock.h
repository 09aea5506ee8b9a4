#pragma once

#include "core/IClock.h"

namespace tellaro {

// The operating system's local time.
class SystemClock final : public IClock
{
public:
    LocalDateTime Now() const override;
};

} // namespace tellaro
