#pragma once

namespace tellaro {

// A local date and time as the user's clock shows it.
struct LocalDateTime
{
    int Year = 2000;
    int Month = 1; // 1..12
    int Day = 1; // 1..31
    int Hour = 0; // 0..23
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// Where the program takes the current time from; tests supply a fixed one.
class IClock
{
public:
    virtual ~IClock() = default;
    virtual LocalDateTime Now() const = 0;
};

// The operating system's local time.
class SystemClock final : public IClock
{
public:
    LocalDateTime Now() const override;
};

} // namespace tellaro
