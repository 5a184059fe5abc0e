// A FileSystem that reads regular input files ahead on a helper thread, so that the copying out of the
// page cache overlaps the decoding instead of adding to it. Every other operation goes straight to the
// wrapped file system.
//
// ReadAt returns what the wrapped ReadAt would have returned for the same call, except that bytes read
// ahead show the file as it was when they were read: a file that changes while it is being decoded may
// show its old contents for up to one read-ahead window. A read that failed ahead fails, with its errno,
// when the caller asks for those bytes, and not before. Reads that go back behind the window, or jump
// far beyond it, are passed to the wrapped file system unchanged.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "file_system.h"

namespace quenbrix {

class ReadAheadFileSystem final : public FileSystem {
public:
    // Bytes the helper reads in one call, and how many such chunks it keeps ahead of the reader.
    static constexpr std::size_t kChunkSize = 65536;
    static constexpr std::size_t kChunks = 16;

    explicit ReadAheadFileSystem(FileSystem& inner);
    ~ReadAheadFileSystem() override;
    ReadAheadFileSystem(const ReadAheadFileSystem&) = delete;
    ReadAheadFileSystem& operator=(const ReadAheadFileSystem&) = delete;

    // Opens through the wrapped file system and, for a regular file, starts reading it ahead.
    int OpenForRead(const std::string& path) override;
    int OpenForWrite(const std::string& path) override { return m_inner.OpenForWrite(path); }
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override;
    ssize_t Write(int fd, const void* buffer, std::size_t count) override {
        return m_inner.Write(fd, buffer, count);
    }
    // Stops the helper of `fd` (if any) before the descriptor is released, so it never reads a file
    // that reuses the number.
    bool Close(int fd) override;
    std::int64_t Size(int fd) override { return m_inner.Size(fd); }
    EntryKind Lookup(const std::string& path, bool followLinks) override {
        return m_inner.Lookup(path, followLinks);
    }
    bool Remove(const std::string& path) override { return m_inner.Remove(path); }

private:
    class Stream;

    FileSystem& m_inner;
    std::mutex m_mutex;
    std::unordered_map<int, std::unique_ptr<Stream>> m_streams;
};

}  // namespace quenbrix
