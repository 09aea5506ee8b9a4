#pragma once

#include "core/IClock.h"

namespace tellaro::test {

// A clock that says what `now` holds. At first a weekday afternoon (Tuesday
// 15 December 2026, 14:05:09.250), so that the day rate applies; tests set
// the time they need.
class FakeClock : public IClock
{
public:
    LocalDateTime Now() const override { return now; }
    LocalDateTime now { 2026, 12, 15, 14, 5, 9, 250 };
};

} // namespace tellaro::test
