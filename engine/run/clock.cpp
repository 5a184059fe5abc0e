#include "run/clock.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace quenbrix {

namespace {

constexpr std::int64_t kTickNanos = 1'000'000;
// How long the helper keeps ticking after a reader last renewed its lease.
constexpr std::int64_t kLeaseNanos = 200'000'000;

std::int64_t ReadMonotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

// The helper thread and what it shares with the reader. The helper stores a sample of the source into
// `m_now` once a tick for as long as its lease runs (`m_until`); a reader that finds the last sample
// within the lease takes it, which costs two loads and no store, and otherwise samples the source itself
// and renews the lease, waking the helper if it had gone to sleep. So the helper ticks only while someone
// reads, and a reading after a pause is current.
class SystemClock::Ticker {
public:
    explicit Ticker(Source source) : m_source(std::move(source)) {}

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
        const std::int64_t now = m_now.load(std::memory_order_relaxed);
        if (now < m_until.load(std::memory_order_relaxed)) {
            return now;
        }
        return Renew();
    }

private:
    // Kept out of line so that the common path stays a handful of instructions.
    [[gnu::noinline]] std::int64_t Renew() {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::int64_t now = m_source();
        m_now.store(now, std::memory_order_relaxed);
        m_until.store(now + kLeaseNanos, std::memory_order_relaxed);
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { Run(); });
        }
        m_wake.notify_one();
        return now;
    }

    // Every store to m_now happens under the lock, so samples never go back.
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (m_now.load(std::memory_order_relaxed) >= m_until.load(std::memory_order_relaxed)) {
                // The lease ran out: sleep until a reader renews it.
                m_wake.wait(lock);
                continue;
            }
            // Waiting on the condition rather than sleeping lets the destructor end the helper at once.
            if (m_wake.wait_for(lock, std::chrono::nanoseconds(kTickNanos), [this] { return m_stop; })) {
                break;
            }
            m_now.store(m_source(), std::memory_order_relaxed);
        }
    }

    // Written by the helper (and by a renewing reader), read by the reader; alone on their cache line.
    alignas(64) std::atomic<std::int64_t> m_now{0};
    std::atomic<std::int64_t> m_until{0};
    alignas(64) std::mutex m_mutex;
    const Source m_source;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

SystemClock::SystemClock() : SystemClock(ReadMonotonic) {}

SystemClock::SystemClock(Source source) : m_ticker(std::make_unique<Ticker>(std::move(source))) {}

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
