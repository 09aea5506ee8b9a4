#pragma once

#include "core/IClock.h"

#include <chrono>

namespace tellaro::test {

// A clock that says what `now` and `monotonic` hold. At first a weekday
// afternoon (Tuesday 15 December 2026, 14:05:09.250, one hour ahead of UTC),
// so that the day rate applies; tests set the time they need. The steady
// clock stands still unless the test moves it (Advance).
class FakeClock : public IClock
{
public:
    LocalDateTime Now() const override { return now; }
    std::chrono::nanoseconds Monotonic() const override { return monotonic; }

    // Time passes on the steady clock only: the wall clock stays where the
    // test put it.
    void Advance(std::chrono::nanoseconds by) { monotonic += by; }

    LocalDateTime now { 2026, 12, 15, 14, 5, 9, 250, 60 };
    std::chrono::nanoseconds monotonic { std::chrono::hours(1) };
};

} // namespace tellaro::test
