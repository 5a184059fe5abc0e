// Bytes handed to a reader through a pipe or a FIFO by a thread of their own, in pieces of random size,
// as the producer at the other end of a pipeline would hand them out. The writing ends with the bytes
// (the reader then sees the end of the stream) or when the reader goes away.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <thread>

namespace quenbrix::test {

class StreamFeeder {
public:
    // A pipe: its read end is ReadEnd(), also reachable as ReadPath() (/dev/fd/N).
    StreamFeeder(std::string bytes, std::uint32_t seed);
    // The FIFO at `fifoPath` (created here): the writer opens it only once the thread `reader` is asleep
    // (waiting in a system call), so a reader that opened the FIFO before its writer came must wait for
    // it. With `reader` 0 it opens at once.
    StreamFeeder(const std::string& fifoPath, std::string bytes, std::uint32_t seed, pid_t reader);
    ~StreamFeeder();
    StreamFeeder(const StreamFeeder&) = delete;
    StreamFeeder& operator=(const StreamFeeder&) = delete;

    int ReadEnd() const { return m_readEnd; }
    std::string ReadPath() const { return "/dev/fd/" + std::to_string(m_readEnd); }

private:
    void Feed(int fd);

    std::string m_bytes;
    std::uint32_t m_seed;
    int m_readEnd = -1;
    std::thread m_writer;
};

// The calling thread's id, for StreamFeeder's `reader`.
pid_t ThisThread();

}  // namespace quenbrix::test
