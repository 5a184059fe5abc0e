// The real file system (or another one underneath) with failures on demand: the n-th call of an
// operation (or every call from the n-th on) fails as a full disk, a read error or a failed close would.
// Reads at an offset and reads of a stream count as one operation, Read. It can also act as a disk with
// little space left, and it logs every guarded call with the file it concerned. Safe to call from the
// helper thread that writes output blocks; read the counts and the log once the run is over.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "io/file_system.h"

namespace quenbrix::test {

enum class FileOp { OpenRead, OpenWrite, Read, Write, Close, kCount };

class FaultyFileSystem final : public FileSystem {
public:
    FaultyFileSystem() : m_real(m_posix) {}
    // The failures over `inner` instead of the real file system.
    explicit FaultyFileSystem(FileSystem& inner) : m_real(inner) {}

    // One guarded call: its operation, the path it concerned, the bytes asked for (reads and writes)
    // and whether it failed (or, for a write, stored fewer bytes than asked).
    struct Call {
        FileOp op;
        std::string path;
        std::size_t bytes = 0;
        std::int64_t offset = 0;  // reads only
        bool failed = false;
    };

    // Calls are counted from 1 per operation; 0 switches the fault off.
    void FailNth(FileOp op, int n) { m_failNth[Index(op)] = n; }
    void FailFrom(FileOp op, int n) { m_failFrom[Index(op)] = n; }
    int Calls(FileOp op) const { return m_calls[Index(op)]; }
    // Lets writes store `bytes` more in total, as a nearly full disk would: the write that reaches the
    // limit stores what fits and reports the short count, later writes fail with ENOSPC. Removing a
    // file written through this object gives its bytes back.
    void LimitSpace(std::int64_t bytes) { m_spaceLeft = bytes; }
    const std::vector<Call>& Log() const { return m_log; }
    // Whether calls are logged (on construction: yes); a fuzz target that never looks saves the time.
    void KeepLog(bool keep) { m_keepLog = keep; }
    // Files opened through this object and not closed yet.
    std::size_t OpenCount() const { return m_paths.size(); }

    int OpenForRead(const std::string& path) override;
    int OpenForWrite(const std::string& path) override;
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override;
    bool IsStream(int fd) override { return m_real.IsStream(fd); }
    ssize_t Read(int fd, void* buffer, std::size_t count) override;
    ssize_t Write(int fd, const void* buffer, std::size_t count) override;
    bool Close(int fd) override;
    std::int64_t Size(int fd) override { return m_real.Size(fd); }
    EntryKind Lookup(const std::string& path, bool followLinks) override {
        return m_real.Lookup(path, followLinks);
    }
    bool Remove(const std::string& path) override;
    std::optional<FileId> Identify(const std::string& path, bool followLinks) override {
        return m_real.Identify(path, followLinks);
    }
    std::int64_t RegularFileSize(const std::string& path) override { return m_real.RegularFileSize(path); }

private:
    static std::size_t Index(FileOp op) { return static_cast<std::size_t>(op); }
    // Counts the call and says whether it is to fail.
    bool Fails(FileOp op);
    void Note(FileOp op, int fd, std::size_t bytes, bool failed, std::int64_t offset = 0);

    PosixFileSystem m_posix;
    FileSystem& m_real;
    std::mutex m_mutex;  // output blocks are written on a helper thread
    std::array<int, static_cast<std::size_t>(FileOp::kCount)> m_calls{};
    std::array<int, static_cast<std::size_t>(FileOp::kCount)> m_failNth{};
    std::array<int, static_cast<std::size_t>(FileOp::kCount)> m_failFrom{};
    std::int64_t m_spaceLeft = -1;  // -1: unlimited
    std::map<int, std::string> m_paths;
    std::map<std::string, std::int64_t> m_stored;  // bytes written to each path
    std::vector<Call> m_log;
    bool m_keepLog = true;
};

}  // namespace quenbrix::test
