#include "console_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/file_buffer.h"
#include "io/file_message.h"
#include "run/uu_decode.h"
#include "signal_cleanup.h"

namespace quenbrix {

ConsoleInput::ConsoleInput(FileSystem& files, DecodeView& view, int standardInput)
    : m_files(files), m_view(view), m_standardInput(standardInput) {}

ConsoleInput::~ConsoleInput() {
    if (m_joined >= 0) {
        Close(m_joined);
    }
}

void ConsoleInput::Join(std::vector<std::string> parts) {
    m_joinNames = std::move(parts);
}

bool ConsoleInput::IsInput(const std::string& path) const {
    return path == kStandardInputName || IsJoined(path);
}

EntryKind ConsoleInput::Lookup(const std::string& path, bool followLinks) {
    if (followLinks && path == kStandardInputName) {
        return EntryKind::Other;
    }
    if (followLinks && IsJoined(path)) {
        // A joined input whose first part is missing is missing; any other failure of a part shows
        // when the part is opened.
        return m_files.Lookup(path, true) == EntryKind::None ? EntryKind::None : EntryKind::Other;
    }
    return m_files.Lookup(path, followLinks);
}

std::optional<FileId> ConsoleInput::Identify(const std::string& path, bool followLinks) {
    struct stat st {};
    if (!followLinks || path != kStandardInputName) {
        return m_files.Identify(path, followLinks);
    }
    if (m_standardInput < 0 || ::fstat(m_standardInput, &st) != 0) {
        return std::nullopt;
    }
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

int ConsoleInput::OpenForRead(const std::string& path) {
    if (IsJoined(path)) {
        return OpenJoined();
    }
    return path == kStandardInputName ? OpenStandardInput() : m_files.OpenForRead(path);
}

int ConsoleInput::OpenStandardInput() {
    if (m_standardInput < 0) {
        errno = EBADF;
        return -1;
    }
    // A copy, so that closing the input leaves the process's own descriptor alone.
    const int fd = ::fcntl(m_standardInput, F_DUPFD_CLOEXEC, 0);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        // A terminal or a device given as standard input is read to its end too, as a pipe is.
        m_streamedStandardInput = fd;
    }
    return fd;
}

ConsoleInput::Part ConsoleInput::OpenPart(const std::string& name) {
    Part part;
    part.name = name;
    if (name == kStandardInputName) {
        part.fd = OpenStandardInput();
    } else {
        switch (m_files.Lookup(name, true)) {
            case EntryKind::None:
                part.error = ENOENT;
                part.failure = FileNotFoundMessage(name);
                return part;
            case EntryKind::Directory:
                part.error = EISDIR;
                part.failure = PreparingFailedMessage(name, true, part.error);
                return part;
            case EntryKind::Other:
                part.fd = m_files.OpenForRead(name);
                break;
        }
    }
    if (part.fd < 0) {
        part.error = errno;
        part.failure = PreparingFailedMessage(name, true, part.error);
    } else {
        part.stream = IsStream(part.fd);
    }
    return part;
}

int ConsoleInput::OpenJoined() {
    if (m_joined >= 0) {
        errno = EBADF;
        return -1;
    }
    for (const std::string& name : m_joinNames) {
        m_parts.push_back(OpenPart(name));
        if (m_parts.back().fd < 0) {
            break;  // the joined input ends here: nothing after a missing part would make sense
        }
    }
    // The first part is the input itself: if it cannot be opened, neither can the input.
    int error = m_parts.front().error;
    if (m_parts.front().fd >= 0) {
        m_joined = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        error = errno;
    }
    if (m_joined < 0) {
        for (const Part& part : m_parts) {
            if (part.fd >= 0) {
                m_files.Close(part.fd);
            }
        }
        m_parts.clear();
        errno = error;
        return -1;
    }
    m_current = 0;
    return m_joined;
}

bool ConsoleInput::IsStream(int fd) {
    return fd == m_joined || IsStreamedStandardInput(fd) || m_files.IsStream(fd);
}

std::int64_t ConsoleInput::Size(int fd) {
    if (IsStreamedStandardInput(fd)) {
        return -1;
    }
    if (fd != m_joined) {
        return m_files.Size(fd);
    }
    // The parts that are read: up to the first that cannot be.
    std::int64_t total = 0;
    for (const Part& part : m_parts) {
        const std::int64_t size = part.fd < 0 ? 0 : part.stream ? -1 : m_files.Size(part.fd);
        if (size < 0) {
            return -1;
        }
        total += size;
    }
    return total;
}

ssize_t ConsoleInput::ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    if (fd == m_joined || IsStreamedStandardInput(fd)) {
        errno = ESPIPE;
        return -1;
    }
    return m_files.ReadAt(fd, buffer, count, offset);
}

ssize_t ConsoleInput::Read(int fd, void* buffer, std::size_t count) {
    return fd == m_joined ? ReadJoined(buffer, count) : m_files.Read(fd, buffer, count);
}

ssize_t ConsoleInput::ReadJoined(void* buffer, std::size_t count) {
    // Each part by its own rules: a stream to its end, a file as far as its size goes.
    for (; m_current < m_parts.size(); ++m_current) {
        Part& part = m_parts[m_current];
        if (part.fd < 0) {
            m_view.ShowMessage(part.failure);
            m_current = m_parts.size();
            return 0;
        }
        const ssize_t got = part.stream ? m_files.Read(part.fd, buffer, count)
                                        : ReadWithinSize(m_files, part.fd, buffer, count, part.offset);
        if (got < 0) {
            // Told here, where the part is known; to the run the joined input just ends.
            m_view.ShowMessage(FileMessage("Error Reading Block from File", part.name, errno));
            m_current = m_parts.size();
            return 0;
        }
        if (got > 0) {
            part.offset += got;
            return got;
        }
    }
    return 0;
}

int ConsoleInput::OpenForWrite(const std::string& path) {
    const int fd = m_files.OpenForWrite(path);
    if (fd >= 0) {
        m_writing.push_back({fd, RemoveOnSignal(path.c_str())});
    }
    return fd;
}

bool ConsoleInput::Close(int fd) {
    for (auto writing = m_writing.begin(); writing != m_writing.end(); ++writing) {
        if (writing->fd == fd) {
            const bool closed = m_files.Close(fd);
            LetGoOnSignal(writing->slot);
            m_writing.erase(writing);
            return closed;
        }
    }
    if (IsStreamedStandardInput(fd)) {
        m_streamedStandardInput = -1;
    }
    if (fd != m_joined) {
        return m_files.Close(fd);
    }
    bool closed = true;
    for (const Part& part : m_parts) {
        if (part.fd < 0) {
            continue;
        }
        if (IsStreamedStandardInput(part.fd)) {
            m_streamedStandardInput = -1;
        }
        closed = m_files.Close(part.fd) && closed;
    }
    m_parts.clear();
    ::close(m_joined);
    m_joined = -1;
    return closed;
}

}  // namespace quenbrix
