/*
 * Reads a help file whole and cuts it into topics. Load parses into a map of its own and moves it
 * into the member only after the last line has passed, so a failed load leaves no topics behind,
 * just the reason. Topic hands out pointers into the member map, which the next Load makes
 * invalid.
 */
#include "dialogs/help_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <cerrno>
#include <cstring>

#include "posix_loops.h"

namespace quenbrix {

namespace {

const QString kTopicMarker = QStringLiteral("@topic ");

// The whole of the regular file `path` into `bytes`; 0, or the errno value of what failed.
int ReadWholeFile(const std::string& path, std::string& bytes) {
    // Opened by its bytes: a Qt file name is a text, which cannot hold every name.
    const int fd = RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0) {
        return errno;
    }
    struct stat info {};
    // A directory opens for reading without an error, so it is turned down here. O_NONBLOCK lets a
    // FIFO open without waiting for a writer, and it ends here too, with EINVAL.
    int error = ::fstat(fd, &info) != 0 ? errno
                : S_ISDIR(info.st_mode) ? EISDIR
                : S_ISREG(info.st_mode) ? 0
                                        : EINVAL;
    char block[65536];
    while (error == 0) {
        const ssize_t got = RetryOnInterrupt([&] { return ::read(fd, block, sizeof block); });
        if (got < 0) {
            error = errno;
        } else if (got == 0) {
            break;
        } else {
            bytes.append(block, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    // The value was saved before close, which may set errno itself.
    return error;
}

}  // namespace

bool HelpFile::Load(const std::string& path) {
    m_topics.clear();
    m_error.clear();
    std::string bytes;
    if (const int error = ReadWholeFile(path, bytes); error != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    QStringList lines =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.pop_back();  // the line end of the last line starts no line of its own
    }
    std::map<int, HelpTopic> topics;
    HelpTopic* current = nullptr;
    int lineNumber = 0;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        ++lineNumber;
        if (line.startsWith(kTopicMarker)) {
            const QString rest = line.mid(kTopicMarker.size()).trimmed();
            // For "@topic 1050 Options" the rest is "1050 Options": the space is at 4, the context
            // 1050 and the title "Options". Without a title there is no space, and left(-1) yields
            // the whole rest, so the number parses but the line is still refused.
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            bool isNumber = false;
            const int context = rest.left(space).toInt(&isNumber);
            if (!isNumber || space < 0 || topics.count(context) != 0) {
                m_error = QStringLiteral("line %1 is not a valid, new topic line").arg(lineNumber);
                return false;
            }
            // Elements of a std::map stay put when others are added, so the pointer holds until
            // the next topic line replaces it.
            current = &topics[context];
            current->title = rest.mid(space + 1).trimmed();
        } else if (current != nullptr) {
            current->html += line + QLatin1Char('\n');
        }
    }
    if (topics.empty()) {
        m_error = QStringLiteral("it holds no topics");
        return false;
    }
    m_topics = std::move(topics);
    return true;
}

const HelpTopic* HelpFile::Topic(int context) const {
    const auto found = m_topics.find(context);
    return found == m_topics.end() ? nullptr : &found->second;
}

}  // namespace quenbrix
