#include "console_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/file_buffer.h"
#include "run/uu_decode.h"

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
    return path == kStandardInputName || (!m_joinNames.empty() && path == m_joinNames.front());
}

EntryKind ConsoleInput::Lookup(const std::string& path, bool followLinks) {
    return followLinks && IsInput(path) ? EntryKind::Other : m_files.Lookup(path, followLinks);
}

int ConsoleInput::OpenForRead(const std::string& path) {
    if (!m_joinNames.empty() && path == m_joinNames.front()) {
        return OpenJoined();
    }
    return path == kStandardInputName ? OpenStandardInput() : m_files.OpenForRead(path);
}

int ConsoleInput::OpenStandardInput() {
    // A copy, so that closing the input leaves the process's own descriptor alone.
    const int fd = m_standardInput < 0 ? -1 : ::fcntl(m_standardInput, F_DUPFD_CLOEXEC, 0);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        // A terminal or a device given as standard input is read to its end too, as a pipe is.
        m_streamedStandardInput = fd;
    }
    return fd;
}

int ConsoleInput::OpenJoined() {
    if (m_joined >= 0) {
        errno = EBUSY;
        return -1;
    }
    for (const std::string& name : m_joinNames) {
        if (name == kStandardInputName) {
            const int fd = OpenStandardInput();
            if (fd >= 0) {
                m_parts.push_back({fd, IsStream(fd)});
                continue;
            }
        } else if (m_files.Lookup(name, true) != EntryKind::Other) {
            m_view.ShowMessage(FileNotFoundMessage(name));
            continue;
        } else if (const int fd = m_files.OpenForRead(name); fd >= 0) {
            m_parts.push_back({fd, m_files.IsStream(fd)});
            continue;
        }
        m_view.ShowMessage(PreparingFailedMessage(name, true));
    }
    m_current = 0;
    m_joined = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (m_joined < 0) {
        for (const Part& part : m_parts) {
            m_files.Close(part.fd);
        }
        m_parts.clear();
    }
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
    std::int64_t total = 0;
    for (const Part& part : m_parts) {
        const std::int64_t size = part.stream ? -1 : m_files.Size(part.fd);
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
    if (fd != m_joined) {
        return m_files.Read(fd, buffer, count);
    }
    // Each part by its own rules: a stream to its end, a file as far as its size goes.
    for (; m_current < m_parts.size(); ++m_current) {
        Part& part = m_parts[m_current];
        const ssize_t got = part.stream ? m_files.Read(part.fd, buffer, count)
                                        : ReadWithinSize(m_files, part.fd, buffer, count, part.offset);
        if (got != 0) {
            part.offset += got > 0 ? got : 0;
            return got;
        }
    }
    return 0;
}

bool ConsoleInput::Close(int fd) {
    if (IsStreamedStandardInput(fd)) {
        m_streamedStandardInput = -1;
    }
    if (fd != m_joined) {
        return m_files.Close(fd);
    }
    bool closed = true;
    for (const Part& part : m_parts) {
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
