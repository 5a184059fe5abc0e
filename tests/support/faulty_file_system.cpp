#include "faulty_file_system.h"

#include <cerrno>

namespace quenbrix::test {

bool FaultyFileSystem::Fails(FileOp op) {
    const std::size_t i = Index(op);
    const int call = ++m_calls[i];
    return call == m_failNth[i] || (m_failFrom[i] > 0 && call >= m_failFrom[i]);
}

int FaultyFileSystem::OpenForRead(const std::string& path) {
    if (Fails(FileOp::OpenRead)) {
        errno = EACCES;
        return -1;
    }
    return m_real.OpenForRead(path);
}

int FaultyFileSystem::OpenForWrite(const std::string& path) {
    if (Fails(FileOp::OpenWrite)) {
        errno = EACCES;
        return -1;
    }
    return m_real.OpenForWrite(path);
}

ssize_t FaultyFileSystem::ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    if (Fails(FileOp::Read)) {
        errno = EIO;
        return -1;
    }
    return m_real.ReadAt(fd, buffer, count, offset);
}

ssize_t FaultyFileSystem::Write(int fd, const void* buffer, std::size_t count) {
    if (Fails(FileOp::Write)) {
        errno = ENOSPC;
        return -1;
    }
    return m_real.Write(fd, buffer, count);
}

bool FaultyFileSystem::Close(int fd) {
    // Like the real thing, a failing close still releases the descriptor.
    const bool closed = m_real.Close(fd);
    if (Fails(FileOp::Close)) {
        errno = EIO;
        return false;
    }
    return closed;
}

}  // namespace quenbrix::test
