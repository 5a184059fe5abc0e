// Time as the decode run reads it: a monotonic clock for durations and the wall clock for the time of
// day that the status list shows. Passed in, never installed globally, so tests can replace it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

namespace quenbrix {

class Clock {
public:
    virtual ~Clock() = default;

    // Nanoseconds on a clock that never goes back. Read around every line's read, decode and write, so
    // an implementation must be cheap (no system call, a few nanoseconds at most); a coarse reading is
    // fine, as the run only sums differences.
    virtual std::int64_t MonotonicNanos() = 0;

    // The local time of day, broken down.
    virtual std::tm LocalTimeOfDay() = 0;
};

// The machine's clocks. MonotonicNanos returns the monotonic clock as a helper thread last sampled it,
// about every millisecond: reading it is two memory loads, where even the coarse system clock costs
// more than a whole data line's work. The helper runs only while readings come (it sleeps once nobody
// has read for a fifth of a second), and the first reading after such a pause takes the system clock
// itself, so a reading is never stale by more than about a tick. Differences of readings are coarse
// but unbiased, so sums over many short calls come out right on average.
class SystemClock final : public Clock {
public:
    // Where the samples come from: nanoseconds on a clock that never goes back.
    using Source = std::function<std::int64_t()>;

    // Samples the machine's monotonic clock.
    SystemClock();
    // Samples `source` instead, so that a test can move time without waiting for it.
    explicit SystemClock(Source source);
    ~SystemClock() override;
    SystemClock(const SystemClock&) = delete;
    SystemClock& operator=(const SystemClock&) = delete;

    std::int64_t MonotonicNanos() override;
    std::tm LocalTimeOfDay() override;

private:
    class Ticker;
    std::unique_ptr<Ticker> m_ticker;
};

}  // namespace quenbrix
