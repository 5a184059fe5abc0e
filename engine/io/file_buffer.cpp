#include "io/file_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "io/file_message.h"
#include "simd/byte_scan.h"

namespace quenbrix {

namespace {

inline bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

std::string PreparingFailedMessage(std::string_view fileName, bool forRead, int error) {
    return "Error Preparing " + std::string(fileName) + (forRead ? " for Read. " : " for Write. ") +
           ErrorText(error) + ".";
}

class TFileBuffer::Timing {
public:
    explicit Timing(TFileBuffer& buffer)
        : m_buffer(buffer), m_outer(buffer.m_clock != nullptr && !buffer.m_timing) {
        if (m_outer) {
            m_buffer.m_timing = true;
            m_start = m_buffer.m_clock->MonotonicNanos();
        }
    }
    ~Timing() {
        if (m_outer) {
            // A clock that steps back must not make the sum smaller.
            m_buffer.m_ioNanos += std::max<std::int64_t>(0, m_buffer.m_clock->MonotonicNanos() - m_start);
            m_buffer.m_timing = false;
        }
    }
    Timing(const Timing&) = delete;
    Timing& operator=(const Timing&) = delete;

private:
    TFileBuffer& m_buffer;
    const bool m_outer;
    std::int64_t m_start = 0;
};

TFileBuffer::TFileBuffer(DecodeView& view, FileSystem& files) : m_view(view), m_files(files) {
    ResetBuffer();
}

TFileBuffer::TFileBuffer(DecodeView& view, FileSystem& files, Clock& clock)
    : m_view(view), m_files(files), m_clock(&clock) {
    ResetBuffer();
}

TFileBuffer::~TFileBuffer() {
    m_writer.reset();  // a block still going out finishes before its descriptor is released
    if (IsOpen) {
        m_files.Close(DataFile);
    }
}

void TFileBuffer::SetMode(FileAccess access, FileContent content) {
    ReadMode = access == FileAccess::Read;
    BinaryMode = content == FileContent::Raw;
    ResetBuffer();
}

void TFileBuffer::ResetBuffer() {
    BufCount = 0;
    BufPos = ReadMode ? 0 : 1;
    BufFilePos = 0;
    EndOfFile = false;
}

void TFileBuffer::ShowFailure(std::string_view text, int error) {
    m_view.ShowMessage(FileMessage(text, DataFileName, error));
}

void TFileBuffer::OpenFile(const std::string& name) {
    const Timing timing(*this);
    DataFileName = name;
    IsOpen = true;
    DataFile = ReadMode ? m_files.OpenForRead(DataFileName) : m_files.OpenForWrite(DataFileName);
    const int error = errno;
    NameTaken = !ReadMode && DataFile < 0 && error == EEXIST;
    m_nextReadPos = 0;
    m_knownSize = 0;
    m_sizeIsCurrent = false;
    m_writeFailed = false;
    m_closeFailed = false;
    m_bytesWritten = 0;
    m_blocksFlushed = 0;
    m_blockRead = 0;
    m_streamEnded = false;
    if (DataFile < 0) {
        IsOpen = false;
        IsStream = false;
        if (NameTaken) {
            return;  // the caller decides what to do about the entry at the name
        }
        m_view.ShowMessage(PreparingFailedMessage(DataFileName, ReadMode, error));
        return;
    }
    IsStream = ReadMode && m_files.IsStream(DataFile);
}

void TFileBuffer::CloseFile() {
    if (!IsOpen) {
        return;
    }
    const Timing timing(*this);
    if (!ReadMode && BufCount > 0) {
        m_closing = true;
        FlushBuffer();
        m_closing = false;
    }
    if (m_writer && !m_writer->Wait() && !m_writeFailed) {
        WriteFailed(m_writer->FailureError());
    }
    const bool closed = m_files.Close(DataFile);
    const int error = errno;
    // The descriptor is gone even when close reports an error; keeping the object "open" would let a
    // later close hit whatever file reuses the number.
    IsOpen = false;
    DataFile = -1;
    if (!closed) {
        m_closeFailed = true;
        ShowFailure("Error Closing file.", error);
    }
}

ssize_t TFileBuffer::ReadFromFile(std::int64_t blockStart) {
    // As ReadWithinSize, never past the size the file has now (a device such as /dev/zero reports size
    // 0 and would otherwise hand out blocks for ever); but the size is asked again only when it may cut
    // this block short (a file that grows is read as far as it has grown) and was not asked just
    // before, and a read of nothing is not made. For a small file that is one size query and one read.
    std::int64_t left = m_knownSize - blockStart;
    if (!m_sizeIsCurrent && left < static_cast<std::int64_t>(BlockSize)) {
        m_knownSize = m_files.Size(DataFile);
        left = m_knownSize - blockStart;
    }
    m_sizeIsCurrent = false;
    const auto amount = static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, BlockSize));
    return amount > 0 ? m_files.ReadAt(DataFile, Buffer.data(), amount, blockStart) : 0;
}

ssize_t TFileBuffer::ReadFromStream(std::size_t kept) {
    std::size_t got = kept;
    while (got < BlockSize && !m_streamEnded) {
        const ssize_t more = m_files.Read(DataFile, Buffer.data() + got, BlockSize - got);
        if (more < 0) {
            return -1;
        }
        m_streamEnded = more == 0;
        got += static_cast<std::size_t>(more);
    }
    m_blockRead = got;
    return static_cast<ssize_t>(got);
}

void TFileBuffer::FillBuffer() {
    const Timing timing(*this);
    m_view.ProcessMessages();
    const std::int64_t blockStart = m_nextReadPos;
    // A stream's bytes behind the last block's cut come first in this one.
    const std::size_t kept = IsStream ? m_blockRead - std::min<std::size_t>(m_blockRead, BufCount) : 0;
    if (kept > 0) {
        std::memmove(Buffer.data(), Buffer.data() + BufCount, kept);
    }
    ResetBuffer();
    BufFilePos = blockStart;
    const ssize_t got = IsStream ? ReadFromStream(kept) : ReadFromFile(blockStart);
    if (got < 0) {
        ShowFailure("Error Reading Block from File", errno);
        BufCount = 0;
        m_blockRead = 0;
        m_streamEnded = true;
    } else {
        BufCount = static_cast<std::uint16_t>(got);
    }
    BufPos = 1;
    if (!BinaryMode && BufCount > 0) {
        // Keep every line whole inside one block: cut back behind the last line end. A block without
        // any line end stays whole, so reading always advances.
        const std::size_t last = FindLastLineEnd(Buffer.data(), BufCount);
        if (last > 0) {
            BufCount = static_cast<std::uint16_t>(last);
        }
    }
    m_nextReadPos = blockStart + BufCount;
    EndOfFile = (BufCount == 0);
}

std::string_view TFileBuffer::ReadLine() {
    if (!IsOpen || !ReadMode) {
        throw std::logic_error("ReadLine on a file that is not open for reading: " + DataFileName);
    }
    if (BufPos == 0 || BufPos > BufCount) {
        FillBuffer();
    }
    const char* const block = Buffer.data();
    std::size_t pos = BufPos - 1;  // zero-based from here on
    const std::size_t count = BufCount;
    if (BinaryMode) {
        const std::size_t take = std::min(kMaxRawChunk, count - std::min(pos, count));
        BufPos = static_cast<std::uint16_t>(pos + take + 1);
        return {block + pos, take};
    }
    if (EndOfFile) {
        return {};
    }
    const std::size_t start = pos;
    pos += FindLineEnd(block + pos, count - pos);
    const std::size_t length = std::min(pos - start, kMaxLineLength);
    while (pos < count && IsLineEnd(block[pos])) {
        ++pos;
    }
    BufPos = static_cast<std::uint16_t>(pos + 1);
    return {block + start, length};
}

void TFileBuffer::WriteDataFlushing(std::string_view text) {
    const std::size_t extra = BinaryMode ? 0 : 2;
    if (BufCount + text.size() + extra > BlockSize) {
        FlushBuffer();
    }
    if (text.empty()) {
        return;
    }
    // Pieces longer than a block (not made by the decode run, whose pieces are short) go out in
    // block-sized parts rather than overrunning the buffer.
    while (text.size() > BlockSize - BufCount) {
        const std::size_t room = BlockSize - BufCount;
        std::memcpy(Buffer.data() + BufCount, text.data(), room);
        BufCount = static_cast<std::uint16_t>(BufCount + room);
        BufPos = static_cast<std::uint16_t>(BufCount + 1);
        text.remove_prefix(room);
        FlushBuffer();
    }
    std::memcpy(Buffer.data() + BufCount, text.data(), text.size());
    BufCount = static_cast<std::uint16_t>(BufCount + text.size());
    if (!BinaryMode) {
        if (BufCount + std::size_t{2} > BlockSize) {
            FlushBuffer();
        }
        Buffer[BufCount++] = '\r';
        Buffer[BufCount++] = '\n';
    }
    BufPos = static_cast<std::uint16_t>(BufCount + 1);
}

void TFileBuffer::FlushBuffer() {
    const Timing timing(*this);
    m_view.ProcessMessages();
    if (IsOpen && !m_writeFailed) {
        m_bytesWritten += BufCount;
        // The last block of a file goes out here, as the close would wait for the helper anyway; so do
        // the first blocks, since below about a megabyte starting the helper and handing it the blocks
        // costs more than writing them here (a batch of small files never starts it).
        const bool behind =
            WriteBehind && !m_closing && BufCount > 0 && m_blocksFlushed >= kBlocksBeforeWriteBehind;
        ++m_blocksFlushed;
        if (behind) {
            if (!m_writer) {
                m_writer = std::make_unique<BlockWriter>(m_files, BlockSize);
            }
            if (!m_writer->Submit(DataFile, Buffer.data(), BufCount)) {
                WriteFailed(m_writer->FailureError());  // an earlier block of this file
            }
        } else if (m_writer && !m_writer->Wait()) {
            WriteFailed(
                m_writer->FailureError());  // an earlier block of this file; nothing goes out after it
        } else if (!WriteAll(m_files, DataFile, Buffer.data(), BufCount)) {
            WriteFailed(errno);
        }
    }
    ResetBuffer();
}

void TFileBuffer::WriteFailed(int error) {
    m_writeFailed = true;
    ShowFailure("Error Writing Block to File", error);
}

std::int64_t TFileBuffer::FileSize() {
    if (!IsOpen) {
        throw std::logic_error("FileSize of a file that is not open: " + DataFileName);
    }
    m_knownSize = m_files.Size(DataFile);
    m_sizeIsCurrent = true;
    return m_knownSize;
}

}  // namespace quenbrix
