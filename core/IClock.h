#pragma once

#include "core/LocalDateTime.h"

#include <chrono>

namespace tellaro {

// Where the program takes the time from; tests supply a fixed one.
class IClock
{
public:
    virtual ~IClock() = default;

    // The wall clock: the local date and time, with its UTC offset.
    virtual LocalDateTime Now() const = 0;

    // A clock that only goes forward at a steady pace, whatever the user or
    // the network does to the wall clock (summer time, a correction): the
    // time since some fixed moment, for measuring how long something lasts.
    virtual std::chrono::nanoseconds Monotonic() const = 0;
};

} // namespace tellaro
