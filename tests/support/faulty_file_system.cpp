/*
 * Counts each guarded call under the mutex, decides whether it is to fail, and otherwise hands it
 * to the file system underneath. m_paths ties a descriptor to its path from open to close, so that
 * the log and the space accounting can name the file. Stored bytes are kept by path, because a
 * file may be removed after its descriptor is gone.
 */
#include "faulty_file_system.h"

#include <cerrno>

namespace quenbrix::test {

// The caller must hold m_mutex. Counting starts at 1, so a m_failNth of 0 matches no call. With 3,
// FailNth fails the third call alone, while FailFrom fails the third and all later ones.
bool FaultyFileSystem::Fails(FileOp op) {
    const std::size_t i = Index(op);
    const int call = ++m_calls[i];
    return call == m_failNth[i] || (m_failFrom[i] > 0 && call >= m_failFrom[i]);
}

void FaultyFileSystem::Note(FileOp op, int fd, std::size_t bytes, bool failed, std::int64_t offset) {
    if (!m_keepLog) {
        return;
    }
    // An unknown descriptor is logged with an empty path; find adds no entry, which OpenCount
    // would count.
    const auto found = m_paths.find(fd);
    m_log.push_back({op, found == m_paths.end() ? std::string() : found->second, bytes, offset, failed});
}

int FaultyFileSystem::OpenForRead(const std::string& path) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const bool fail = Fails(FileOp::OpenRead);
    const int fd = fail ? -1 : m_real.OpenForRead(path);
    if (m_keepLog) {
        m_log.push_back({FileOp::OpenRead, path, 0, 0, fd < 0});
    }
    if (fail) {
        errno = EACCES;
    } else if (fd >= 0) {
        m_paths[fd] = path;
    }
    return fd;
}

int FaultyFileSystem::OpenForWrite(const std::string& path) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const bool fail = Fails(FileOp::OpenWrite);
    const int fd = fail ? -1 : m_real.OpenForWrite(path);
    const int error = errno;  // EEXIST tells the caller that the name is taken
    if (m_keepLog) {
        m_log.push_back({FileOp::OpenWrite, path, 0, 0, fd < 0});
    }
    // Logging may allocate and so change errno, hence the value saved right after the open is put
    // back.
    errno = error;
    if (fail) {
        errno = EACCES;
    } else if (fd >= 0) {
        m_paths[fd] = path;
    }
    return fd;
}

ssize_t FaultyFileSystem::ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (Fails(FileOp::Read)) {
        Note(FileOp::Read, fd, count, true, offset);
        errno = EIO;
        return -1;
    }
    const ssize_t got = m_real.ReadAt(fd, buffer, count, offset);
    Note(FileOp::Read, fd, count, got < 0, offset);
    return got;
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, std::size_t count) {
    // Not under the lock: a stream's read may wait for its writer.
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (Fails(FileOp::Read)) {
            Note(FileOp::Read, fd, count, true);
            errno = EIO;
            return -1;
        }
    }
    const ssize_t got = m_real.Read(fd, buffer, count);
    // Taken again just for the log. The call was counted before the read, so with several threads
    // the log order can differ from the counting order.
    const std::lock_guard<std::mutex> lock(m_mutex);
    Note(FileOp::Read, fd, count, got < 0);
    return got;
}

ssize_t FaultyFileSystem::Write(int fd, const void* buffer, std::size_t count) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Fails stands first so that a call on a full disk is counted too.
    if (Fails(FileOp::Write) || m_spaceLeft == 0) {
        Note(FileOp::Write, fd, count, true);
        errno = ENOSPC;
        return -1;
    }
    std::size_t allowed = count;
    // With 10 bytes left, a write of 16 stores 10, returns 10 and is logged as failed; the next
    // one gets ENOSPC.
    if (m_spaceLeft > 0 && static_cast<std::int64_t>(count) > m_spaceLeft) {
        allowed = static_cast<std::size_t>(m_spaceLeft);
    }
    const ssize_t put = m_real.Write(fd, buffer, allowed);
    if (put > 0 && m_spaceLeft > 0) {
        m_spaceLeft -= put;
    }
    if (put > 0) {
        m_stored[m_paths[fd]] += put;
    }
    Note(FileOp::Write, fd, count, put != static_cast<ssize_t>(count));
    return put;
}

// Removal has no FileOp, so it is neither counted, logged nor made to fail.
bool FaultyFileSystem::Remove(const std::string& path) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const bool removed = m_real.Remove(path);
    const auto stored = m_stored.find(path);
    if (removed && stored != m_stored.end()) {
        // A negative value means unlimited and must stay as it is.
        if (m_spaceLeft >= 0) {
            m_spaceLeft += stored->second;
        }
        m_stored.erase(stored);
    }
    return removed;
}

bool FaultyFileSystem::Close(int fd) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Like the real thing, a failing close still releases the descriptor.
    const bool closed = m_real.Close(fd);
    const bool fail = Fails(FileOp::Close);
    Note(FileOp::Close, fd, 0, fail || !closed);
    // Erased only after Note, which looks the path up by descriptor.
    m_paths.erase(fd);
    if (fail) {
        errno = EIO;
        return false;
    }
    return closed;
}

}  // namespace quenbrix::test
