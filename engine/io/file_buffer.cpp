#include "io/file_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "io/file_message.h"
#include "simd/byte_scan.h"

namespace quenbrix {

namespace {

// The least room for reading: a block, the byte after it, and as much again for the reads behind it.
constexpr std::size_t kLeastReadRoom = 2 * BlockSize + 1;

// Blocks that may wait for the writing helper: enough to keep it busy while the next ones are decoded,
// few enough that memory stays small. With blocks of 1 MiB, one slot made the caller wait for the helper
// (half again the time) and a third gained nothing measurable.
constexpr std::size_t kWriteBehindSlots = 2;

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
    m_held = 0;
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

void TFileBuffer::Reserve(std::size_t capacity) {
    if (capacity <= m_capacity) {
        return;
    }
    // Not cleared: only the bytes a read or WriteData put there are ever looked at.
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    const std::size_t keep = ReadMode ? m_held : BufCount;
    if (keep > 0) {
        std::memcpy(data.get(), m_data.get(), keep);
    }
    m_data = std::move(data);
    m_capacity = capacity;
}

bool TFileBuffer::GrowBlock(std::size_t need) {
    const std::size_t most = SmallBlocks ? kFirstWriteBlockSize : BlockLimit(m_bytesWritten);
    if (m_capacity < most) {
        // Made at the first write, so that an object that writes nothing (a run's output for a mail's
        // parts, in an input without mail) costs no block; a small file never needs more than BlockSize.
        Reserve(std::min(most, std::max({2 * m_capacity, need, BlockSize})));
    }
    return need <= m_capacity;
}

char* TFileBuffer::MakeRoom(std::size_t count) {
    if (!GrowBlock(BufCount + count)) {
        FlushBuffer();
    }
    return m_data.get() + BufCount;
}

void TFileBuffer::OpenFile(const std::string& name) {
    const Timing timing(*this);
    DataFileName = name;
    IsOpen = true;
    DataFile = ReadMode ? m_files.OpenForRead(DataFileName) : m_files.OpenForWrite(DataFileName);
    const int error = errno;
    NameTaken = !ReadMode && DataFile < 0 && error == EEXIST;
    m_heldFrom = 0;
    m_held = 0;
    m_blockOffset = 0;
    m_nextBlock = 0;
    m_knownSize = 0;
    m_sizeIsCurrent = false;
    m_readEnded = false;
    m_lfTaken = false;
    m_writeFailed = false;
    m_closeFailed = false;
    m_bytesWritten = 0;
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

ssize_t TFileBuffer::ReadMore(std::size_t need) {
    const std::size_t room = m_capacity - m_held;
    if (IsStream) {
        return m_files.Read(DataFile, m_data.get() + m_held, room);
    }
    // As ReadWithinSize, never past the size the file has now (a device such as /dev/zero reports size
    // 0 and would otherwise hand out blocks for ever); but the size is asked again only when it may cut
    // this block short (a file that grows is read as far as it has grown) and was not asked since the
    // last block, and a read of nothing is not made. For a small file that is one size query and one
    // read.
    const std::int64_t end = m_heldFrom + static_cast<std::int64_t>(m_held);
    std::int64_t left = m_knownSize - end;
    if (!m_sizeIsCurrent && left < static_cast<std::int64_t>(need)) {
        m_knownSize = m_files.Size(DataFile);
        left = m_knownSize - end;
    }
    m_sizeIsCurrent = true;
    const auto amount =
        static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(room)));
    return amount > 0 ? m_files.ReadAt(DataFile, m_data.get() + m_held, amount, end) : 0;
}

std::size_t TFileBuffer::Gather(std::int64_t from, std::size_t want) {
    const auto offset = static_cast<std::size_t>(from - m_heldFrom);
    if (m_held - offset >= want || m_readEnded) {
        m_blockOffset = offset;
        return m_held - offset;
    }
    if (m_capacity < kLeastReadRoom) {
        // The first block: room for the whole of a small file, or for kReadSize at a time.
        if (!IsStream && !m_sizeIsCurrent) {
            m_knownSize = m_files.Size(DataFile);
            m_sizeIsCurrent = true;
        }
        constexpr auto kMost = static_cast<std::int64_t>(kReadSize + BlockSize);
        const std::int64_t size = IsStream ? kMost : m_knownSize - from + 1;
        Reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(size, kLeastReadRoom, kMost)));
    }
    // The bytes before the block are done with: what is left moves to the front, the reads go behind.
    m_held -= offset;
    if (offset > 0 && m_held > 0) {
        std::memmove(m_data.get(), m_data.get() + offset, m_held);
    }
    m_heldFrom = from;
    m_blockOffset = 0;
    while (m_held < want) {
        const ssize_t got = ReadMore(want - m_held);
        if (got < 0) {
            ShowFailure("Error Reading Block from File", errno);
            m_readEnded = true;
            break;
        }
        if (got == 0) {
            // A stream has ended for good; a file may still grow, and the next block asks again.
            m_readEnded = IsStream;
            break;
        }
        m_held += static_cast<std::size_t>(got);
    }
    m_sizeIsCurrent = false;
    return m_held;
}

void TFileBuffer::FillBuffer() {
    const Timing timing(*this);
    m_view.ProcessMessages();
    const std::int64_t blockStart = m_nextBlock;
    // In text mode the byte after the block comes too, so that a raw line ending at the block's end
    // in a CR can tell whether a LF follows it.
    const std::size_t held = Gather(blockStart, BinaryMode ? BlockSize : BlockSize + 1);
    ResetBuffer();
    BufFilePos = blockStart;
    BufCount = std::min(held, BlockSize);
    BufPos = 1;
    if (!BinaryMode && BufCount > 0) {
        // Keep every line whole inside one block: cut back behind the last line end. A block without
        // any line end stays whole, so reading always advances.
        const std::size_t last = FindLastLineEnd(Block(), BufCount);
        if (last > 0) {
            BufCount = last;
        }
    }
    m_nextBlock = blockStart + static_cast<std::int64_t>(BufCount);
    EndOfFile = (BufCount == 0);
    if (m_lfTaken) {
        m_lfTaken = false;
        BufPos = 2;  // the LF was read with the CR before it, at the end of the last block
    }
}

void TFileBuffer::RequireReading() const {
    if (!IsOpen || !ReadMode) {
        throw std::logic_error("reading a file that is not open for reading: " + DataFileName);
    }
}

std::string_view TFileBuffer::ReadLineFilling() {
    RequireReading();
    if (BufPos == 0 || BufPos > BufCount) {
        FillBuffer();
    }
    const char* const block = Block();
    const std::size_t pos = std::min<std::size_t>(BufPos - 1, BufCount);  // zero-based
    if (BinaryMode) {
        const std::size_t take = std::min(kMaxRawChunk, BufCount - pos);
        BufPos = static_cast<std::uint32_t>(pos + take + 1);
        return {block + pos, take};
    }
    if (EndOfFile || pos == BufCount) {
        return {};  // the end, or a block whose one byte was the LF of a raw line's CR LF
    }
    return ReadLine();
}

std::string_view TFileBuffer::Peek() {
    RequireReading();
    while (BufPos == 0 || BufPos > BufCount) {
        FillBuffer();
        if (EndOfFile) {
            return {};
        }
    }
    return {Block() + BufPos - 1, BufCount - (BufPos - 1)};
}

RawLine TFileBuffer::ReadRawLine() {
    const std::string_view rest = Peek();
    RawLine line;
    const std::size_t end = FindLineEnd(rest.data(), rest.size());
    line.bytes = rest.substr(0, end);
    if (end == rest.size()) {
        // No line end in the rest of the block: a line longer than a block goes on in the next one
        // (a text block is cut back behind its last line end, so this is the only way a line reaches
        // the block's end), else the input ends here.
        line.continues = m_blockOffset + BufCount < m_held;
        Skip(end);
        return line;
    }
    std::size_t taken = end + 1;
    if (rest[end] == '\n') {
        line.end = "\n";
    } else if (end + 1 < rest.size() ? rest[end + 1] == '\n'
                                     : m_blockOffset + BufCount < m_held && Block()[BufCount] == '\n') {
        line.end = "\r\n";
        ++taken;
        // A LF that is the next block's first byte: the position goes one past this block's end, and
        // the next block is read from its second byte.
        m_lfTaken = end + 1 == rest.size();
    } else {
        line.end = "\r";
    }
    Skip(taken);
    return line;
}

void TFileBuffer::WriteDataFlushing(std::string_view text) {
    const std::size_t extra = BinaryMode ? 0 : 2;
    if (!GrowBlock(BufCount + text.size() + extra)) {
        FlushBuffer();
    }
    if (text.empty()) {
        return;
    }
    // Pieces longer than a block go out in block-sized parts rather than overrunning the buffer.
    while (text.size() > m_capacity - BufCount) {
        const std::size_t room = m_capacity - BufCount;
        std::memcpy(m_data.get() + BufCount, text.data(), room);
        BufCount += room;
        text.remove_prefix(room);
        FlushBuffer();
    }
    std::memcpy(m_data.get() + BufCount, text.data(), text.size());
    BufCount += text.size();
    if (!BinaryMode) {
        if (BufCount + extra > m_capacity) {
            FlushBuffer();
        }
        m_data[BufCount++] = '\r';
        m_data[BufCount++] = '\n';
    }
}

void TFileBuffer::FlushBuffer() {
    const Timing timing(*this);
    m_view.ProcessMessages();
    if (IsOpen && !m_writeFailed) {
        // The last block of a file goes out here, as the close would wait for the helper anyway; so
        // does the file's first MiB, since below that starting the helper and handing it the blocks
        // costs more than writing them here (a batch of small files never starts it).
        // The block is handed to the helper whole, so it must be of the helper's size (it always is by
        // then: beyond the file's first MiB a block goes out only once it has grown to kWriteBlockSize).
        const bool behind = WriteBehind && !m_closing && BufCount > 0 && m_capacity == kWriteBlockSize &&
                            m_bytesWritten >= static_cast<std::int64_t>(kBytesBeforeWriteBehind);
        m_bytesWritten += static_cast<std::int64_t>(BufCount);
        if (behind) {
            if (!m_writer) {
                m_writer = std::make_unique<BlockWriter>(m_files, kWriteBlockSize, kWriteBehindSlots);
            }
            if (!m_writer->Submit(DataFile, m_data, BufCount)) {
                WriteFailed(m_writer->FailureError());  // an earlier block of this file
            }
        } else if (m_writer && !m_writer->Wait()) {
            WriteFailed(
                m_writer->FailureError());  // an earlier block of this file; nothing goes out after it
        } else if (!WriteAll(m_files, DataFile, m_data.get(), BufCount)) {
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
