#include "run/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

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

bool SameTime(const std::tm& a, const std::tm& b) {
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
           a.tm_mon == b.tm_mon && a.tm_year == b.tm_year && a.tm_isdst == b.tm_isdst;
}

// The time of day is the local time of the second it is asked in, also after the second has changed
// since the last call: a time of day kept from an earlier call must not outlive its second. Watched
// into the next second, so the test takes up to a second.
TEST(SystemClock, TheTimeOfDayIsTheLocalTimeOfTheSecondItIsAskedIn) {
    SystemClock clock;
    const std::time_t first = std::time(nullptr);
    for (std::time_t now = first; now == first;) {
        const std::time_t before = std::time(nullptr);
        const std::tm got = clock.LocalTimeOfDay();
        const std::time_t after = std::time(nullptr);
        if (before != after) {
            continue;  // the second changed during the call: either answer would do
        }
        now = before;
        std::tm expected{};
        localtime_r(&before, &expected);
        ASSERT_TRUE(SameTime(got, expected)) << before;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace
}  // namespace quenbrix::test
