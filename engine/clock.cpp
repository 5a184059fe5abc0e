#include "clock.h"

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quenbrix {

namespace {

constexpr std::int64_t kTickNanos = 1'000'000;
// Ticks without a reading after which the helper goes back to sleep (about 0.2 s).
constexpr int kIdleTicks = 200;

std::int64_t ReadMonotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

// The helper thread and what it shares with the reader. The reader only loads `m_running` and `m_now`
// and marks `m_read` once per tick, so a reading stays a few instructions without a locked operation.
class SystemClock::Ticker {
public:
    ~Ticker() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    std::int64_t Read() {
        if (m_running.load(std::memory_order_acquire)) {
            if (!m_read.load(std::memory_order_relaxed)) {
                m_read.store(true, std::memory_order_relaxed);
            }
            return m_now.load(std::memory_order_relaxed);
        }
        return Start();
    }

private:
    // Kept out of line so that the common path stays a handful of instructions.
    [[gnu::noinline]] std::int64_t Start() {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::int64_t now = ReadMonotonic();
        // Published before `m_running`, so no reader sees a reading older than this one afterwards.
        m_now.store(now, std::memory_order_relaxed);
        m_read.store(true, std::memory_order_relaxed);
        m_running.store(true, std::memory_order_release);
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { Run(); });
        }
        m_wake.notify_one();
        return now;
    }

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        int idle = 0;
        while (!m_stop) {
            if (!m_running.load(std::memory_order_relaxed)) {
                m_wake.wait(lock, [this] { return m_stop || m_running.load(std::memory_order_relaxed); });
                idle = 0;
                continue;
            }
            lock.unlock();
            const timespec pause{0, kTickNanos};
            nanosleep(&pause, nullptr);
            m_now.store(ReadMonotonic(), std::memory_order_relaxed);
            idle = m_read.exchange(false, std::memory_order_relaxed) ? 0 : idle + 1;
            lock.lock();
            if (idle >= kIdleTicks) {
                // A reader racing this still gets the reading just stored; the next one starts again.
                m_running.store(false, std::memory_order_relaxed);
            }
        }
    }

    // Written by the helper, read by the reader; kept on separate cache lines so that the reader's
    // mark does not slow the helper's store and the other way round.
    alignas(64) std::atomic<std::int64_t> m_now{0};
    alignas(64) std::atomic<bool> m_read{false};
    std::atomic<bool> m_running{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

SystemClock::SystemClock() : m_ticker(std::make_unique<Ticker>()) {}

SystemClock::~SystemClock() = default;

std::int64_t SystemClock::MonotonicNanos() {
    return m_ticker->Read();
}

std::tm SystemClock::LocalTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace quenbrix
