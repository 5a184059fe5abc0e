// The file operations the engine uses, behind an interface so that tests can make any one of them fail.
// Handles are POSIX file descriptors; failures are reported as -1 (or false) with errno set.
//
// Output blocks are written behind on a helper thread: Write may run there while the decoding thread
// makes other calls (never two Writes at once). An implementation that keeps state must guard it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quenbrix {

enum class EntryKind { None, Directory, Other };

// What makes a file the same file whatever name reaches it: its device and inode.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens an existing file for reading only; creates nothing. A FIFO without a writer does not make
    // the open wait.
    virtual int OpenForRead(const std::string& path) = 0;
    // Creates a new file (mode 0666 minus the umask) for writing. Never opens, truncates or follows
    // what already stands at the path: any entry there, a symbolic link included, fails the call with
    // errno EEXIST.
    virtual int OpenForWrite(const std::string& path) = 0;
    // Reads up to `count` bytes at `offset`; returns the number read (0 at the end) or -1.
    virtual ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) = 0;
    // Whether an open file is a stream (a FIFO, a pipe, a socket): read from its start to its end with
    // Read, never at an offset. Anything else (regular files, devices) is read with ReadAt.
    virtual bool IsStream(int fd) = 0;
    // Reads up to `count` bytes from a stream at its current place, waiting until there are some or the
    // writing side has gone (a FIFO whose writer has not come yet is waited for); returns the number
    // read (0 at the end) or -1.
    virtual ssize_t Read(int fd, void* buffer, std::size_t count) = 0;
    // Writes up to `count` bytes at the file's position; returns the number written or -1.
    virtual ssize_t Write(int fd, const void* buffer, std::size_t count) = 0;
    // Releases the descriptor whatever the result; returns false when the close reported an error.
    virtual bool Close(int fd) = 0;
    // Size of an open file in bytes, or -1 (also for a stream whose size is not known).
    virtual std::int64_t Size(int fd) = 0;
    // What the path names. `followLinks` false looks at a symbolic link itself, so a dangling link is an
    // entry too.
    virtual EntryKind Lookup(const std::string& path, bool followLinks) = 0;
    // Removes a directory entry (not a directory); returns false on failure.
    virtual bool Remove(const std::string& path) = 0;
    // The file the path names, nothing (errno set) when there is none. `followLinks` false identifies
    // a symbolic link itself, the entry that a removal would remove.
    virtual std::optional<FileId> Identify(const std::string& path, bool followLinks) = 0;
    // The size of the regular file `path` names (through links): one that can be read again, at any
    // offset, and so looked through before it is decoded. Opens nothing (opening a FIFO would take from
    // its writer, a socket's path connects). -1 for streams, devices, directories, what is not there,
    // and by default.
    virtual std::int64_t RegularFileSize(const std::string& /*path*/) { return -1; }
};

// The real file system. A socket's path is opened by connecting to it (open(2) cannot open sockets), and
// a name of one of this process's descriptors (NamedDescriptor) naming a socket by taking a copy of
// that descriptor.
class PosixFileSystem final : public FileSystem {
public:
    int OpenForRead(const std::string& path) override;
    int OpenForWrite(const std::string& path) override;
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override;
    bool IsStream(int fd) override;
    ssize_t Read(int fd, void* buffer, std::size_t count) override;
    ssize_t Write(int fd, const void* buffer, std::size_t count) override;
    bool Close(int fd) override;
    std::int64_t Size(int fd) override;
    EntryKind Lookup(const std::string& path, bool followLinks) override;
    bool Remove(const std::string& path) override;
    std::optional<FileId> Identify(const std::string& path, bool followLinks) override;
    std::int64_t RegularFileSize(const std::string& path) override;
};

// Reads up to `count` bytes of a file (not a stream) at `offset`, no further than the size it reports
// now: a device such as /dev/zero reports size 0 and would otherwise hand out bytes for ever. Returns
// the number read (0 at or past that size) or -1.
ssize_t ReadWithinSize(FileSystem& files, int fd, void* buffer, std::size_t count, std::int64_t offset);

// One shared instance of the real file system, for the programs' main functions to pass in.
FileSystem& DefaultFileSystem();

}  // namespace quenbrix
