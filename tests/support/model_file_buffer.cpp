/*
 * Reads a file or stream one block at a time into a fixed array and hands out views of it as text
 * lines or raw chunks. ReadLine calls FillBuffer once its position, which counts from 1, is 0 or
 * past the bytes held, and FillBuffer advances the file position by what the block keeps. Open
 * comes before the first ReadLine, and a returned view lasts only until the next fill overwrites
 * the array.
 */
#include "model_file_buffer.h"

#include <algorithm>
#include <cstring>

namespace quenbrix::test {

namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

ModelFileBuffer::~ModelFileBuffer() {
    if (m_fd >= 0) {
        m_files.Close(m_fd);
    }
}

bool ModelFileBuffer::Open(const std::string& path) {
    m_fd = m_files.OpenForRead(path);
    m_stream = m_fd >= 0 && m_files.IsStream(m_fd);
    return m_fd >= 0;
}

void ModelFileBuffer::FillBuffer() {
    ++m_fills;
    const std::int64_t blockStart = m_nextReadPos;
    // A stream cannot be read twice, so the bytes cut off last time move to the front: 100 read
    // and 90 kept carries 10.
    const std::size_t kept = m_stream ? m_blockRead - std::min(m_blockRead, m_bufCount) : 0;
    if (kept > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_bufCount, kept);
    }
    m_bufCount = 0;
    m_bufFilePos = blockStart;
    ssize_t got = 0;
    if (m_stream) {
        std::size_t have = kept;
        // A pipe may return less than asked; only a read of 0 bytes means the end.
        while (have < BlockSize && !m_streamEnded) {
            const ssize_t more = m_files.Read(m_fd, m_buffer.data() + have, BlockSize - have);
            if (more < 0) {
                have = 0;
                got = -1;
                break;
            }
            m_streamEnded = more == 0;
            have += static_cast<std::size_t>(more);
        }
        if (got == 0) {
            got = static_cast<ssize_t>(have);
        }
        m_blockRead = got < 0 ? 0 : have;
    } else {
        const std::int64_t left = std::max<std::int64_t>(0, m_files.Size(m_fd) - blockStart);
        const auto amount = static_cast<std::size_t>(std::min<std::int64_t>(left, BlockSize));
        got = amount > 0 ? m_files.ReadAt(m_fd, m_buffer.data(), amount, blockStart) : 0;
    }
    if (got < 0) {
        m_streamEnded = true;
        got = 0;
    }
    m_bufCount = static_cast<std::size_t>(got);
    m_bufPos = 1;
    if (!m_raw && m_bufCount > 0) {
        // Cutting after the last line end keeps "ab\n" of "ab\ncd", and the next block starts at
        // "c". A block without a line end stays whole.
        std::size_t last = m_bufCount;
        while (last > 0 && !IsLineEnd(m_buffer[last - 1])) {
            --last;
        }
        if (last > 0) {
            m_bufCount = last;
        }
    }
    m_nextReadPos = blockStart + static_cast<std::int64_t>(m_bufCount);
    m_endOfFile = m_bufCount == 0;
}

std::string_view ModelFileBuffer::ReadLine() {
    if (m_bufPos == 0 || m_bufPos > m_bufCount) {
        FillBuffer();
    }
    std::size_t pos = m_bufPos - 1;
    if (m_raw) {
        const std::size_t take = std::min<std::size_t>(254, m_bufCount - std::min(pos, m_bufCount));
        m_bufPos = pos + take + 1;
        return {m_buffer.data() + pos, take};
    }
    if (m_endOfFile) {
        return {};
    }
    const std::size_t start = pos;
    while (pos < m_bufCount && !IsLineEnd(m_buffer[pos])) {
        ++pos;
    }
    // Only the view is limited to 255; the position has already passed the whole line, so the
    // excess is dropped.
    const std::size_t length = std::min<std::size_t>(pos - start, 255);
    while (pos < m_bufCount && IsLineEnd(m_buffer[pos])) {
        ++pos;
    }
    m_bufPos = pos + 1;
    return {m_buffer.data() + start, length};
}

}  // namespace quenbrix::test
