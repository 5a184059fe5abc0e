// A Clock for tests: every monotonic reading advances by a fixed tick, and the time of day is fixed, so
// the statistics block and the time labels come out the same on every run. It counts its readings. The
// runs of a console call with -j read it from several threads at once.
#pragma once

#include <atomic>

#include "run/clock.h"

namespace quenbrix::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t tickNanos = 0) : tick(tickNanos) {}

    std::int64_t MonotonicNanos() override {
        ++readings;
        return now += tick;
    }
    std::tm LocalTimeOfDay() override {
        std::tm t{};
        t.tm_hour = 12;
        t.tm_min = 34;
        t.tm_sec = 56;
        return t;
    }

    std::atomic<std::int64_t> now = 0;
    std::atomic<std::int64_t> tick;
    std::atomic<int> readings = 0;
};

}  // namespace quenbrix::test
