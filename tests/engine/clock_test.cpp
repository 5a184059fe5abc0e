#include "clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quenbrix::test {
namespace {

std::int64_t RealNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The cheap clock hands out a sample its helper took; it must still move with real time, never go
// back, and be current again after the helper has gone to sleep for want of readers.
TEST(SystemClock, FollowsRealTimeAndNeverGoesBack) {
    SystemClock clock;
    std::int64_t last = clock.MonotonicNanos();
    const std::int64_t realStart = RealNanos();
    const std::int64_t clockStart = last;
    while (RealNanos() - realStart < 50'000'000) {
        const std::int64_t now = clock.MonotonicNanos();
        ASSERT_GE(now, last);
        last = now;
    }
    // Allow for the sample's age (a tick, or a late helper on a busy machine), not for a frozen clock.
    EXPECT_GE(last - clockStart, 25'000'000);
}

TEST(SystemClock, IsCurrentAgainAfterAnIdlePause) {
    SystemClock clock;
    const std::int64_t before = clock.MonotonicNanos();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the helper goes to sleep
    const std::int64_t realBefore = RealNanos();
    const std::int64_t after = clock.MonotonicNanos();
    EXPECT_GE(after - before, 400'000'000);
    // The first reading after the pause comes from the system clock itself, so it is not stale.
    EXPECT_LE(std::llabs(after - realBefore), 50'000'000);
}

}  // namespace
}  // namespace quenbrix::test
