// Time as the decode run reads it: a monotonic clock for durations and the wall clock for the time of
// day that the status list shows. Passed in, never installed globally, so tests can replace it. Runs
// decoded at once on several threads share one clock, so a clock that keeps state guards it.
#pragma once

#include <cstdint>
#include <ctime>

namespace quenbrix {

class Clock {
public:
    virtual ~Clock() = default;

    // Nanoseconds on a clock that never goes back. Read around every block read and write and at every
    // progress step, never per line.
    virtual std::int64_t MonotonicNanos() = 0;

    // The local time of day, broken down.
    virtual std::tm LocalTimeOfDay() = 0;
};

// The machine's clocks: CLOCK_MONOTONIC and the local time.
class SystemClock final : public Clock {
public:
    std::int64_t MonotonicNanos() override;
    std::tm LocalTimeOfDay() override;
};

}  // namespace quenbrix
