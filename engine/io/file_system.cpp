#include "io/file_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/path_parts.h"
#include "posix_loops.h"

namespace quenbrix {

namespace {

bool IsStreamMode(mode_t mode) {
    return S_ISFIFO(mode) || S_ISSOCK(mode);
}

// A stream socket at `path`, connected to whoever listens there; -1 with errno set otherwise.
int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

int PosixFileSystem::OpenForRead(const std::string& path) {
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open (Read waits for the writer); it
    // changes nothing for files.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 || errno != ENXIO || ::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        return fd;
    }
    // A socket: one named as a descriptor of this process is taken as it is, any other connected to.
    const std::optional<DescriptorName> named = NamedDescriptor(path);
    return named && named->own ? ::fcntl(named->descriptor, F_DUPFD_CLOEXEC, 0) : ConnectTo(path);
}

int PosixFileSystem::OpenForWrite(const std::string& path) {
    // O_EXCL: the create itself is the check whether the name is taken, so a file that appears at any
    // moment before it (another run writing the same name) is never truncated. With O_EXCL a link, a FIFO
    // or a device at the path is never opened, so nothing can redirect the write or block on it;
    // O_NOFOLLOW says the same for links once more.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

ssize_t PosixFileSystem::ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    return RetryOnInterrupt([&] { return ::pread(fd, buffer, count, static_cast<off_t>(offset)); });
}

bool PosixFileSystem::IsStream(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && IsStreamMode(st.st_mode);
}

ssize_t PosixFileSystem::Read(int fd, void* buffer, std::size_t count) {
    for (;;) {
        // Waiting in poll rather than in read: a FIFO whose writer has not opened it yet reads as ended,
        // but polls as not ready until the writer comes (and as hung up once it has gone).
        pollfd ready{fd, POLLIN, 0};
        if (RetryOnInterrupt([&] { return ::poll(&ready, 1, -1); }) < 0) {
            return -1;
        }
        const ssize_t got = RetryOnInterrupt([&] { return ::read(fd, buffer, count); });
        if (got >= 0 || errno != EAGAIN) {  // EAGAIN: another reader of a shared pipe was quicker
            return got;
        }
    }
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
    if (::fstat(fd, &st) != 0 || IsStreamMode(st.st_mode)) {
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

std::optional<FileId> PosixFileSystem::Identify(const std::string& path, bool followLinks) {
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        return std::nullopt;
    }
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::int64_t PosixFileSystem::RegularFileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
}

ssize_t ReadWithinSize(FileSystem& files, int fd, void* buffer, std::size_t count, std::int64_t offset) {
    const std::int64_t left = std::max<std::int64_t>(0, files.Size(fd) - offset);
    return files.ReadAt(fd, buffer, static_cast<std::size_t>(std::min<std::int64_t>(count, left)), offset);
}

FileSystem& DefaultFileSystem() {
    static PosixFileSystem instance;
    return instance;
}

}  // namespace quenbrix
