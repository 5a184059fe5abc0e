// A file system of one file held in memory, for running TFileBuffer without touching the disk: reads
// come from `contents`, writes are appended to `written` block by block, and a write can be made to fail.
// With `stream` set the file is a pipe: no size, no reads at an offset, and each Read hands out a
// pseudo-random amount of at most `maxChunk` bytes, as a pipe gives whatever its writer has written.
// Not guarded for threads: for buffers that write at once (WriteBehind off).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "io/file_system.h"

namespace quenbrix::test {

class MemoryFileSystem final : public FileSystem {
public:
    static constexpr int kFd = 7;

    std::string contents;
    std::string written;
    std::vector<std::size_t> writeSizes;  // bytes asked for by every Write call, in order
    int failWriteNth = 0;                 // 0: never
    int reads = 0;
    bool open = false;
    bool stream = false;
    std::size_t maxChunk = 1;
    std::size_t streamPos = 0;
    int readsAfterEnd = 0;  // Read calls after one has returned 0

    int OpenForRead(const std::string&) override { return Open(); }
    int OpenForWrite(const std::string&) override {
        written.clear();
        return Open();
    }
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
        ++reads;
        if (fd != kFd || !open || offset < 0 || stream) {
            errno = EBADF;
            return -1;
        }
        const std::size_t at = std::min(contents.size(), static_cast<std::size_t>(offset));
        const std::size_t got = std::min(count, contents.size() - at);
        std::memcpy(buffer, contents.data() + at, got);
        return static_cast<ssize_t>(got);
    }
    bool IsStream(int fd) override { return fd == kFd && stream; }
    ssize_t Read(int fd, void* buffer, std::size_t count) override {
        ++reads;
        if (fd != kFd || !open || !stream) {
            errno = EBADF;
            return -1;
        }
        if (m_ended) {
            ++readsAfterEnd;
        }
        m_chunkSeed = m_chunkSeed * 1103515245u + 12345u;
        const std::size_t chunk = 1 + (m_chunkSeed >> 8) % maxChunk;
        const std::size_t got = std::min({count, chunk, contents.size() - streamPos});
        std::memcpy(buffer, contents.data() + streamPos, got);
        streamPos += got;
        m_ended = got == 0 && count > 0;
        return static_cast<ssize_t>(got);
    }
    ssize_t Write(int fd, const void* buffer, std::size_t count) override {
        if (fd != kFd || !open) {
            errno = EBADF;
            return -1;
        }
        writeSizes.push_back(count);
        if (static_cast<int>(writeSizes.size()) == failWriteNth) {
            errno = ENOSPC;
            return -1;
        }
        written.append(static_cast<const char*>(buffer), count);
        return static_cast<ssize_t>(count);
    }
    bool Close(int fd) override {
        const bool ok = fd == kFd && open;
        open = false;
        return ok;
    }
    std::int64_t Size(int fd) override {
        return fd == kFd && open && !stream ? static_cast<std::int64_t>(contents.size()) : -1;
    }
    EntryKind Lookup(const std::string&, bool) override { return EntryKind::Other; }
    bool Remove(const std::string&) override { return false; }
    std::optional<FileId> Identify(const std::string&, bool) override { return std::nullopt; }

private:
    std::uint32_t m_chunkSeed = 1;
    bool m_ended = false;

    int Open() {
        if (open) {
            errno = EMFILE;
            return -1;
        }
        open = true;
        return kFd;
    }
};

}  // namespace quenbrix::test
