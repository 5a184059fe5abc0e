#include "file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_loops.h"

namespace quenbrix {

int PosixFileSystem::OpenForRead(const std::string& path) {
    // O_NONBLOCK keeps a FIFO without a writer from hanging the run; it changes nothing for files.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int PosixFileSystem::OpenForWrite(const std::string& path) {
    // O_EXCL: the caller's existence check and this create are two steps, and a file that appears in
    // between (another run writing the same name) must not be truncated. With O_EXCL a link, a FIFO
    // or a device at the path is never opened, so nothing can redirect the write or block on it;
    // O_NOFOLLOW says the same for links once more.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

ssize_t PosixFileSystem::ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    return RetryOnInterrupt([&] { return ::pread(fd, buffer, count, static_cast<off_t>(offset)); });
}

ssize_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t count) {
    return RetryOnInterrupt([&] { return ::write(fd, buffer, count); });
}

bool PosixFileSystem::Close(int fd) {
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return ::close(fd) == 0;
}

std::int64_t PosixFileSystem::Size(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

EntryKind PosixFileSystem::Lookup(const std::string& path, bool followLinks) {
    struct stat st {};
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) {
        return EntryKind::None;
    }
    return S_ISDIR(st.st_mode) ? EntryKind::Directory : EntryKind::Other;
}

bool PosixFileSystem::Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

FileSystem& DefaultFileSystem() {
    static PosixFileSystem instance;
    return instance;
}

}  // namespace quenbrix
