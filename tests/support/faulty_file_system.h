// The real file system with failures on demand: the n-th call of an operation (or every call from the
// n-th on) fails as a full disk, a read error or a failed close would.
#pragma once

#include <array>

#include "file_system.h"

namespace quenbrix::test {

enum class FileOp { OpenRead, OpenWrite, Read, Write, Close, kCount };

class FaultyFileSystem final : public FileSystem {
public:
    // Calls are counted from 1 per operation; 0 switches the fault off.
    void FailNth(FileOp op, int n) { m_failNth[Index(op)] = n; }
    void FailFrom(FileOp op, int n) { m_failFrom[Index(op)] = n; }
    int Calls(FileOp op) const { return m_calls[Index(op)]; }

    int OpenForRead(const std::string& path) override;
    int OpenForWrite(const std::string& path) override;
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override;
    ssize_t Write(int fd, const void* buffer, std::size_t count) override;
    bool Close(int fd) override;
    std::int64_t Size(int fd) override { return m_real.Size(fd); }
    EntryKind Lookup(const std::string& path, bool followLinks) override {
        return m_real.Lookup(path, followLinks);
    }
    bool Remove(const std::string& path) override { return m_real.Remove(path); }

private:
    static std::size_t Index(FileOp op) { return static_cast<std::size_t>(op); }
    // Counts the call and says whether it is to fail.
    bool Fails(FileOp op);

    PosixFileSystem m_real;
    std::array<int, static_cast<std::size_t>(FileOp::kCount)> m_calls{};
    std::array<int, static_cast<std::size_t>(FileOp::kCount)> m_failNth{};
    std::array<int, static_cast<std::size_t>(FileOp::kCount)> m_failFrom{};
};

}  // namespace quenbrix::test
