#pragma once

#include "core/Clock.h"

namespace tellaro::test {

class FakeClock : public IClock
{
public:
    LocalDateTime Now() const override { return now; }
    LocalDateTime now;
};

} // namespace tellaro::test
