#pragma once

#include "core/LocalDateTime.h"

namespace tellaro {

// Where the program takes the current time from; tests supply a fixed one.
class IClock
{
public:
    virtual ~IClock() = default;
    virtual LocalDateTime Now() const = 0;
};

} // namespace tellaro
