#include "run/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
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

// A time source that the test moves by hand; it counts the samples taken from it.
class ManualSource {
public:
    std::int64_t Sample() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_samples;
        return m_now;
    }
    // Moves the time to `now` and returns how many samples were taken before.
    int MoveTo(std::int64_t now) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now = now;
        return m_samples;
    }
    int Samples() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples;
    }

private:
    std::mutex m_mutex;
    std::int64_t m_now = 0;
    int m_samples = 0;
};

// Polls `done` until it holds or ten seconds have passed; true when it held.
template <typename Done>
bool WaitUntil(Done done) {
    const std::int64_t deadline = RealNanos() + 10'000'000'000;
    while (!done()) {
        if (RealNanos() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(SystemClock, IsCurrentAgainAfterAnIdlePause) {
    ManualSource source;
    SystemClock clock([&source] { return source.Sample(); });
    // The first reading takes the source itself and gives the helper a lease of 200 ms.
    ASSERT_EQ(clock.MonotonicNanos(), 0);
    // Nobody reads while time moves past the lease: the helper's next sample is 250 ms, and with the
    // lease over it goes to sleep, leaving that sample behind.
    const int samplesBefore = source.MoveTo(250'000'000);
    ASSERT_TRUE(WaitUntil([&source, samplesBefore] { return source.Samples() > samplesBefore; }));
    source.MoveTo(400'000'000);
    // A reading may still be the sample before 250 ms until the helper has stored that one (it is then
    // a tick stale, as any reading may be); from then on the run-out lease must make the reading take
    // the source itself rather than the sample left behind.
    std::int64_t reading = 0;
    ASSERT_TRUE(WaitUntil([&clock, &reading] {
        reading = clock.MonotonicNanos();
        return reading != 0;
    }));
    EXPECT_EQ(reading, 400'000'000);
}

}  // namespace
}  // namespace quenbrix::test
