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
// wrapped ReadAt returned them, in ring slot n % kChunks. Chunks from m_first on are kept; chunks below
// m_claimed have been taken by a reader of the file, the helper or the caller itself: when the caller
// needs a chunk that nobody has started on (the helper has not yet run, or fell behind on a busy
// machine) it reads that chunk itself rather than wait. A slot is reused only after m_first has passed
// its chunk, and only the caller moves m_first, so the caller copies out of a ready chunk without the
// lock.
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
        std::unique_lock<std::mutex> lock(m_mutex);
        if (firstChunk < m_first || firstChunk >= m_first + kChunks) {
            lock.unlock();
            return m_inner.ReadAt(m_fd, buffer, count, offset);
        }
        Release(firstChunk);
        std::size_t done = 0;
        for (std::size_t n = firstChunk; done < count && n < m_first + kChunks; ++n) {
            if (n > m_last) {
                // Past the chunk that ended the file (as it then was) or failed: ask the file itself,
                // which knows whether it has grown since.
                lock.unlock();
                const std::int64_t at = offset + static_cast<std::int64_t>(done);
                const ssize_t got = m_inner.ReadAt(m_fd, buffer + done, count - done, at);
                if (got < 0) {
                    return done > 0 ? static_cast<ssize_t>(done) : got;
                }
                return static_cast<ssize_t>(done) + got;
            }
            Slot& slot = m_slots[n % kChunks];
            // A slot may still be busy with an older chunk that a jump ahead has left behind.
            while (n >= m_claimed && slot.reading) {
                WaitForChunk(lock);
            }
            if (n >= m_claimed) {
                // Nobody has started on it (the chunks skipped over lie behind m_first): read it here
                // rather than wait for the helper.
                ReadChunk(lock, n);
            }
            while (slot.reading || slot.chunk != n) {
                WaitForChunk(lock);
            }
            if (slot.got < 0) {
                if (done > 0) {
                    break;
                }
                errno = slot.error;
                return -1;
            }
            const std::size_t from = static_cast<std::size_t>(offset) + done - n * kChunkSize;
            const std::size_t have = static_cast<std::size_t>(slot.got);
            if (from >= have) {
                break;  // the end of the file
            }
            const std::size_t take = std::min(have - from, count - done);
            lock.unlock();
            std::memcpy(buffer + done, Data(n) + from, take);
            lock.lock();
            done += take;
            if (have < kChunkSize) {
                break;  // a short chunk ends the file
            }
        }
        return static_cast<ssize_t>(done);
    }

private:
    struct Slot {
        std::size_t chunk = 0;
        bool reading = false;
        ssize_t got = 0;
        int error = 0;
    };

    char* Data(std::size_t chunk) { return m_data.data() + chunk % kChunks * kChunkSize; }

    void WaitForChunk(std::unique_lock<std::mutex>& lock) {
        m_readerWaiting = true;
        m_ready.wait(lock);
        m_readerWaiting = false;
    }

    // Claims chunk `n` (at least m_claimed; its slot must be idle), reads it without the lock and marks
    // it ready. A short or failed chunk is the last one: nothing behind it is read ahead.
    void ReadChunk(std::unique_lock<std::mutex>& lock, std::size_t n) {
        Slot& slot = m_slots[n % kChunks];
        slot.chunk = n;
        slot.reading = true;
        m_claimed = n + 1;
        lock.unlock();
        const ssize_t got =
            m_inner.ReadAt(m_fd, Data(n), kChunkSize, static_cast<std::int64_t>(n * kChunkSize));
        const int error = got < 0 ? errno : 0;
        lock.lock();
        slot.reading = false;
        slot.got = got;
        slot.error = error;
        if (got < static_cast<ssize_t>(kChunkSize)) {
            m_last = n;
        }
        if (m_readerWaiting) {
            m_ready.notify_one();
        }
        if (m_helperWaiting) {
            m_space.notify_one();  // the slot may be the one the helper waits for
        }
    }

    // Frees the chunks before `chunk`. The helper is woken once four chunks are free, so that it reads
    // several per wake-up yet stays well ahead of the caller.
    void Release(std::size_t chunk) {
        if (chunk <= m_first) {
            return;
        }
        m_first = chunk;
        if (m_helperWaiting && m_claimed + 4 <= m_first + kChunks) {
            m_space.notify_one();
        }
    }

    void Produce() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (m_claimed > m_last || m_claimed >= m_first + kChunks ||
                m_slots[m_claimed % kChunks].reading) {
                m_helperWaiting = true;
                m_space.wait(lock);
                m_helperWaiting = false;
                continue;
            }
            ReadChunk(lock, m_claimed);
        }
    }

    static constexpr std::size_t kNoLast = static_cast<std::size_t>(-1);

    FileSystem& m_inner;
    const int m_fd;
    std::vector<char> m_data;
    Slot m_slots[kChunks];
    std::mutex m_mutex;
    std::condition_variable m_ready;  // a chunk became ready
    std::condition_variable m_space;  // a slot became free, or the stream stops
    std::size_t m_first = 0;
    std::size_t m_claimed = 0;
    std::size_t m_last = kNoLast;  // the chunk that ended the file or failed, once read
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
