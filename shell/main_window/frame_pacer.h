// FramePacer: how often the window lets a running decode give way to its event loop. Each time it does,
// the window repaints what changed and handles what the user did; doing so at every one of the run's
// message turns (a few dozen per small file) would cost more than the decoding. At most once a frame
// (about 60 times a second) is as often as a screen shows anything, and it keeps the window moving,
// repainting and answering its menus within a few milliseconds of work.
#pragma once

#include <time.h>

#include <chrono>

namespace quenbrix {

class FramePacer {
public:
    // The system's coarse monotonic clock: it is asked at every turn, some fifty times for each small
    // file, and reading it costs a fifth of what the precise clock does. Its few milliseconds of
    // granularity only make a frame that much longer now and then.
    struct Clock {
        using duration = std::chrono::nanoseconds;
        using rep = duration::rep;
        using period = duration::period;
        using time_point = std::chrono::time_point<Clock>;
        static constexpr bool is_steady = true;
        static time_point now() {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
            return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
        }
    };
    static constexpr Clock::duration kFrame = std::chrono::microseconds(16'667);

    // True when a frame has passed since it last said so (the first time always); it then starts the
    // next frame.
    bool FrameDue() {
        const Clock::time_point now = Clock::now();
        if (m_next > now) {
            return false;
        }
        m_next = now + kFrame;
        return true;
    }

private:
    Clock::time_point m_next{};
};

}  // namespace quenbrix
