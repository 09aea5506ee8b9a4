#pragma once

#include "core/IClock.h"

namespace tellaro {

// The operating system's local time, and its steady clock.
class SystemClock final : public IClock
{
public:
    LocalDateTime Now() const override;
    std::chrono::nanoseconds Monotonic() const override;
};

} // namespace tellaro
