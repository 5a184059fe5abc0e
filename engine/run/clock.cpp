#include "run/clock.h"

#include <time.h>

namespace quenbrix {

std::int64_t SystemClock::MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::tm SystemClock::LocalTimeOfDay() {
    // Each run asks twice, mostly within one second, and a batch of small files runs many a second:
    // the broken-down time of a second is taken once (it is the same unless the time zone itself is
    // changed while the program runs, which glibc's localtime_r does not look for either). Per thread,
    // as runs may go on in several at once.
    thread_local std::time_t last = -1;
    thread_local std::tm local{};
    const std::time_t now = std::time(nullptr);
    if (now != last) {
        localtime_r(&now, &local);
        last = now;
    }
    return local;
}

}  // namespace quenbrix
