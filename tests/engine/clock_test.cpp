#include "run/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quenbrix::test {
namespace {

std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The run's durations are differences of these readings: a wrong unit or the wrong clock (the wall
// clock, which steps) shows up as a reading outside the steady clock's readings around it.
TEST(SystemClock, ReadsTheMonotonicClockInNanoseconds) {
    SystemClock clock;
    const std::int64_t before = SteadyNanos();
    const std::int64_t reading = clock.MonotonicNanos();
    const std::int64_t after = SteadyNanos();
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
}

}  // namespace
}  // namespace quenbrix::test
