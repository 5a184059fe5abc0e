#include "stream_feeder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <stdexcept>

namespace quenbrix::test {

namespace {

// A reader that goes away early must end the writing, not the test program.
void IgnoreBrokenPipes() {
    static const bool ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)ignored;
}

// Waits until the thread is asleep in a system call ('S' in its stat line), for at most ten seconds.
void WaitUntilAsleep(pid_t thread) {
    const std::string stat = "/proc/self/task/" + std::to_string(thread) + "/stat";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(stat);
        std::string line;
        std::getline(file, line);
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S') {
            return;
        }
        std::this_thread::yield();
    }
}

}  // namespace

pid_t ThisThread() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

StreamFeeder::StreamFeeder(std::string bytes, std::uint32_t seed) : m_bytes(std::move(bytes)), m_seed(seed) {
    IgnoreBrokenPipes();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_readEnd = ends[0];
    m_writer = std::thread([this, fd = ends[1]] { Feed(fd); });
}

StreamFeeder::StreamFeeder(const std::string& fifoPath, std::string bytes, std::uint32_t seed, pid_t reader)
    : m_bytes(std::move(bytes)), m_seed(seed) {
    IgnoreBrokenPipes();
    if (::mkfifo(fifoPath.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed for " + fifoPath);
    }
    m_writer = std::thread([this, fifoPath, reader] {
        if (reader != 0) {
            WaitUntilAsleep(reader);
        }
        // Without blocking, so that a reader that never comes cannot hang the test: the open fails
        // with ENXIO until the reader has the FIFO open.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int fd = -1;
        while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
            fd = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::yield();
        }
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
        Feed(fd);
    });
}

StreamFeeder::~StreamFeeder() {
    if (m_readEnd >= 0) {
        ::close(m_readEnd);  // a writer still blocked on a full pipe gives up
    }
    m_writer.join();
}

void StreamFeeder::Feed(int fd) {
    std::mt19937 random(m_seed);
    for (std::size_t at = 0; fd >= 0 && at < m_bytes.size();) {
        const std::size_t piece = std::min<std::size_t>(m_bytes.size() - at, 1 + random() % 9000);
        const ssize_t put = ::write(fd, m_bytes.data() + at, piece);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        at += static_cast<std::size_t>(put);
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

}  // namespace quenbrix::test
