// A file system that passes every call on to another one: the base of a file system that changes only
// a call or two (a guard, a planted failure) and leaves the rest to the one underneath.
#pragma once

#include "io/file_system.h"

namespace quenbrix {

class PassThroughFileSystem : public FileSystem {
public:
    explicit PassThroughFileSystem(FileSystem& inner) : m_inner(inner) {}

    int OpenForRead(const std::string& path) override { return m_inner.OpenForRead(path); }
    int OpenForWrite(const std::string& path) override { return m_inner.OpenForWrite(path); }
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
        return m_inner.ReadAt(fd, buffer, count, offset);
    }
    bool IsStream(int fd) override { return m_inner.IsStream(fd); }
    ssize_t Read(int fd, void* buffer, std::size_t count) override { return m_inner.Read(fd, buffer, count); }
    ssize_t Write(int fd, const void* buffer, std::size_t count) override {
        return m_inner.Write(fd, buffer, count);
    }
    bool Close(int fd) override { return m_inner.Close(fd); }
    std::int64_t Size(int fd) override { return m_inner.Size(fd); }
    EntryKind Lookup(const std::string& path, bool followLinks) override {
        return m_inner.Lookup(path, followLinks);
    }
    bool Remove(const std::string& path) override { return m_inner.Remove(path); }
    std::optional<FileId> Identify(const std::string& path, bool followLinks) override {
        return m_inner.Identify(path, followLinks);
    }
    std::int64_t RegularFileSize(const std::string& path) override { return m_inner.RegularFileSize(path); }

protected:
    FileSystem& Inner() { return m_inner; }

private:
    FileSystem& m_inner;
};

}  // namespace quenbrix
