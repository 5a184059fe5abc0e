// Time as the decode run reads it: a monotonic clock for durations and the wall clock for the time of
// day that the status list shows. Passed in, never installed globally, so tests can replace it.
#pragma once

#include <cstdint>
#include <ctime>

namespace quenbrix {

class Clock {
public:
    virtual ~Clock() = default;

    // Nanoseconds on a clock that never goes back. Read several times per input line, so an
    // implementation must be cheap (no system call); a coarse reading is fine, as the run only sums
    // differences.
    virtual std::int64_t MonotonicNanos() = 0;

    // The local time of day, broken down.
    virtual std::tm LocalTimeOfDay() = 0;
};

// The machine's clocks: the coarse monotonic clock (a few nanoseconds per read, a few milliseconds of
// granularity) and the local wall clock.
class SystemClock final : public Clock {
public:
    std::int64_t MonotonicNanos() override;
    std::tm LocalTimeOfDay() override;
};

}  // namespace quenbrix
