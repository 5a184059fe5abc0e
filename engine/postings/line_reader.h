// Lines of a file read through the FileSystem with the offsets they start at, for looking through inputs
// before they are decoded (the decode run reads its input through TFileBuffer instead).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "io/file_system.h"
#include "run/decode_view.h"

namespace quenbrix {

// The lines of a file with the offsets they start at, read a block at a time (4 KiB at first, doubled up
// to 32 KiB). A line is handed out without its LF (and a CR before it); of a line longer than a block only
// its first kMaxLine bytes.
class LineReader {
public:
    static constexpr std::size_t kBlock = 32 * 1024;
    static constexpr std::size_t kFirstBlock = 4 * 1024;
    static constexpr std::size_t kMaxLine = kBlock;
    // A file of at most this many bytes is read whole at once: its run reads all of it right after the
    // look, and one read can serve both (Whole).
    static constexpr std::int64_t kWholeFile = 16 * 1024;

    // Reads the open file `fd` from `start` up to `end` (its size, as the caller knows it). With a view,
    // the view processes pending messages before every block read, as it does during a run.
    LineReader(FileSystem& files, int fd, std::int64_t start, std::int64_t end, DecodeView* view = nullptr)
        : m_files(files), m_fd(fd), m_view(view), m_buffer(new char[2 * kBlock]), m_start(start), m_end(end) {
        m_ended = m_start >= m_end;
        if (m_end - m_start <= kWholeFile) {
            m_block = static_cast<std::size_t>(std::max<std::int64_t>(0, m_end - m_start));
        }
    }

    // The next line and the offset it starts at; false at the end of the file or when a read fails.
    bool Next(std::string_view& line, std::int64_t& begin) {
        while (m_inLongLine) {
            // The rest of an over-long line, whose first bytes went out already, is passed over.
            if (const char* lf = FindLf()) {
                m_at = static_cast<std::size_t>(lf - m_buffer.get()) + 1;
                m_inLongLine = false;
            } else if (m_ended) {
                return false;
            } else {
                m_at = m_have;
                Refill();
            }
        }
        begin = Position();
        for (;;) {
            const char* first = m_buffer.get() + m_at;
            if (const char* lf = FindLf()) {
                line = std::string_view(first, static_cast<std::size_t>(lf - first));
                m_at += line.size() + 1;
                break;
            }
            if (m_have - m_at >= kMaxLine) {
                line = std::string_view(first, kMaxLine);
                m_at += kMaxLine;
                m_inLongLine = true;
                break;
            }
            if (m_ended) {
                if (m_at == m_have) {
                    return false;
                }
                line = std::string_view(first, m_have - m_at);  // the last line has no LF
                m_at = m_have;
                break;
            }
            Refill();
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return true;
    }

    // All the bytes from the start to the end, when one read brought them all and nothing failed; empty
    // otherwise. Valid while the reader lives.
    std::string_view Whole() const {
        const bool whole =
            m_start == m_begin && !m_failed && m_begin + static_cast<std::int64_t>(m_have) == m_end;
        return whole ? std::string_view(m_buffer.get(), m_have) : std::string_view();
    }

    // Where the next line starts.
    std::int64_t Position() const { return m_start + static_cast<std::int64_t>(m_at); }
    bool Failed() const { return m_failed; }

private:
    const char* FindLf() const {
        return m_at < m_have
                   ? static_cast<const char*>(std::memchr(m_buffer.get() + m_at, '\n', m_have - m_at))
                   : nullptr;
    }

    // Moves what is left to the front and reads the next block behind it.
    void Refill() {
        std::memmove(m_buffer.get(), m_buffer.get() + m_at, m_have - m_at);
        m_start += static_cast<std::int64_t>(m_at);
        m_have -= m_at;
        m_at = 0;
        if (m_view != nullptr) {
            m_view->ProcessMessages();
        }
        const std::int64_t from = m_start + static_cast<std::int64_t>(m_have);
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(m_block, m_end - from));
        m_block = std::min(2 * m_block, kBlock);
        const ssize_t got = m_files.ReadAt(m_fd, m_buffer.get() + m_have, want, from);
        if (got <= 0) {
            m_ended = true;
            m_failed = got < 0;
            return;
        }
        m_have += static_cast<std::size_t>(got);
        m_ended = from + got >= m_end;
    }

    FileSystem& m_files;
    const int m_fd;
    DecodeView* const m_view;
    std::unique_ptr<char[]> m_buffer;
    std::int64_t m_start;  // the file offset of m_buffer[0]
    const std::int64_t m_begin = m_start;
    const std::int64_t m_end;
    std::size_t m_at = 0;
    std::size_t m_have = 0;
    bool m_ended;
    bool m_failed = false;
    bool m_inLongLine = false;
    // The next read's size: small at first, since a look at an article often ends within its first
    // lines, then doubled up to kBlock.
    std::size_t m_block = kFirstBlock;
};

}  // namespace quenbrix
