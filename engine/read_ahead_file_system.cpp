#include "read_ahead_file_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

namespace quenbrix {

namespace {

constexpr std::size_t kChunkSize = ReadAheadFileSystem::kChunkSize;
constexpr std::size_t kChunks = ReadAheadFileSystem::kChunks;

bool IsRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// One file read ahead: chunk n holds the file's bytes [n * kChunkSize, (n + 1) * kChunkSize) as one
// wrapped ReadAt returned them, in ring slot n % kChunks. Chunks [m_first, m_produced) are ready; the
// helper fills chunk m_produced as soon as it lies within kChunks of m_first. Only the reader moves
// m_first, and a slot is refilled only after m_first has passed its chunk, so the reader copies out of
// a ready chunk without holding the lock.
class ReadAheadFileSystem::Stream {
public:
    Stream(FileSystem& inner, int fd)
        : m_inner(inner), m_fd(fd), m_data(kChunks * kChunkSize), m_thread([this] { Produce(); }) {}

    ~Stream() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_space.notify_one();
        m_thread.join();
    }

    ssize_t Read(char* buffer, std::size_t count, std::int64_t offset) {
        if (offset < 0) {
            return m_inner.ReadAt(m_fd, buffer, count, offset);
        }
        const std::size_t firstChunk = static_cast<std::size_t>(offset) / kChunkSize;
        std::size_t done = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (firstChunk < m_first || firstChunk >= m_first + kChunks) {
            lock.unlock();
            return m_inner.ReadAt(m_fd, buffer, count, offset);
        }
        Release(firstChunk);
        for (std::size_t n = firstChunk; done < count; ++n) {
            if (n >= m_first + kChunks) {
                break;  // beyond the window: the rest comes from the next call
            }
            while (n >= m_produced && !m_finished) {
                m_readerWaiting = true;
                m_ready.wait(lock);
                m_readerWaiting = false;
            }
            if (n >= m_produced) {
                // Past where the helper stopped (the end of the file as it then was, or a failure):
                // ask the file itself, which knows whether it has grown since.
                lock.unlock();
                const std::int64_t at = offset + static_cast<std::int64_t>(done);
                const ssize_t got = m_inner.ReadAt(m_fd, buffer + done, count - done, at);
                if (got < 0) {
                    return done > 0 ? static_cast<ssize_t>(done) : got;
                }
                return static_cast<ssize_t>(done) + got;
            }
            const Chunk& chunk = m_chunks[n % kChunks];
            if (chunk.got < 0) {
                if (done > 0) {
                    break;
                }
                errno = chunk.error;
                return -1;
            }
            const std::size_t chunkStart = n * kChunkSize;
            const std::size_t from = static_cast<std::size_t>(offset) + done - chunkStart;
            const std::size_t have = static_cast<std::size_t>(chunk.got);
            if (from >= have) {
                break;  // the end of the file
            }
            const std::size_t take = std::min(have - from, count - done);
            lock.unlock();
            std::memcpy(buffer + done, m_data.data() + n % kChunks * kChunkSize + from, take);
            lock.lock();
            done += take;
            if (have < kChunkSize) {
                break;  // a short chunk ends the file
            }
        }
        return static_cast<ssize_t>(done);
    }

private:
    struct Chunk {
        ssize_t got = 0;
        int error = 0;
    };

    // Frees the chunks before `chunk`. The helper is woken only once half the ring is free, so that it
    // reads several chunks per wake-up rather than one.
    void Release(std::size_t chunk) {
        if (chunk <= m_first) {
            return;
        }
        m_first = chunk;
        if (m_helperWaiting && m_produced < m_first + kChunks / 2) {
            m_space.notify_one();
        }
    }

    void Produce() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (m_finished || m_produced >= m_first + kChunks) {
                m_helperWaiting = true;
                m_space.wait(lock);
                m_helperWaiting = false;
                continue;
            }
            const std::size_t n = m_produced;
            lock.unlock();
            Chunk chunk;
            chunk.got = m_inner.ReadAt(m_fd, m_data.data() + n % kChunks * kChunkSize, kChunkSize,
                                       static_cast<std::int64_t>(n * kChunkSize));
            chunk.error = chunk.got < 0 ? errno : 0;
            lock.lock();
            m_chunks[n % kChunks] = chunk;
            m_produced = n + 1;
            // A short chunk is the end of the file as it is now; a failed one ends reading ahead too.
            m_finished = chunk.got < static_cast<ssize_t>(kChunkSize);
            if (m_readerWaiting) {
                m_ready.notify_one();
            }
        }
    }

    FileSystem& m_inner;
    const int m_fd;
    std::vector<char> m_data;
    Chunk m_chunks[kChunks];
    std::mutex m_mutex;
    std::condition_variable m_ready;  // a chunk became ready
    std::condition_variable m_space;  // a slot became free, or the stream stops
    std::size_t m_first = 0;
    std::size_t m_produced = 0;
    bool m_finished = false;
    bool m_stop = false;
    bool m_readerWaiting = false;
    bool m_helperWaiting = false;
    std::thread m_thread;  // last: starts once everything above is set up
};

ReadAheadFileSystem::ReadAheadFileSystem(FileSystem& inner) : m_inner(inner) {}

ReadAheadFileSystem::~ReadAheadFileSystem() = default;

int ReadAheadFileSystem::OpenForRead(const std::string& path) {
    const int fd = m_inner.OpenForRead(path);
    if (fd >= 0 && IsRegularFile(fd)) {
        auto stream = std::make_unique<Stream>(m_inner, fd);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streams[fd] = std::move(stream);
    }
    return fd;
}

ssize_t ReadAheadFileSystem::ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    Stream* stream = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_streams.find(fd);
        if (found != m_streams.end()) {
            stream = found->second.get();
        }
    }
    if (stream == nullptr) {
        return m_inner.ReadAt(fd, buffer, count, offset);
    }
    return stream->Read(static_cast<char*>(buffer), count, offset);
}

bool ReadAheadFileSystem::Close(int fd) {
    std::unique_ptr<Stream> stream;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_streams.find(fd);
        if (found != m_streams.end()) {
            stream = std::move(found->second);
            m_streams.erase(found);
        }
    }
    stream.reset();  // joins the helper before the descriptor goes
    return m_inner.Close(fd);
}

}  // namespace quenbrix
