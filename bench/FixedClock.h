#pragma once

#include "core/Clock.h"

namespace tellaro::bench {

// A weekday afternoon, so that the day rate applies.
class FixedClock : public IClock
{
public:
    LocalDateTime Now() const override { return { 2026, 12, 15, 14, 5, 9, 250 }; }
};

} // namespace tellaro::bench
