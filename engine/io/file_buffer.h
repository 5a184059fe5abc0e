// TFileBuffer: one file read as text lines or raw chunks, or written as raw bytes or CR LF-terminated
// lines. It is the engine's only access to file contents.
//
// Reading: two views of the same bytes from one position.
// - The line view (ReadLine) cuts the input into logical blocks of BlockSize bytes, each cut back behind
//   its last CR or LF, and hands out the lines of a block: at most 255 bytes (the rest of a longer line
//   is dropped), a run of line ends counting as one, a line longer than a block split where the block
//   ends. These are the UU line rules, and their blocks are a function of the bytes alone: however the
//   file is read underneath, ReadLine gives the results and positions that reading one block at a time
//   gives (tests hold it against that model, ModelFileBuffer).
// - The raw view (Peek and Skip, ReadRawLine) gives the bytes as they stand, for formats whose lines may
//   be of any length and whose line ends count: Peek the unread bytes of the current logical block,
//   ReadRawLine one line with its exact line end, a line longer than a block in pieces of at most a
//   block. Both views move the same position (BufFilePos + BufPos), so a caller can switch between them
//   at any line: after a raw read, ReadLine goes on from there within the same logical blocks.
// Underneath, a file is read in large pieces (kReadSize) into a buffer that holds the current logical
// block and what follows it; a stream (a pipe, a FIFO, a socket) takes what each read gives, and is
// waited on only until the next logical block and the byte after it are there (or it has ended).
//
// Writing: the bytes wait in a block of kWriteBlockSize and go out when the next piece would overflow
// it; with WriteBehind a file's blocks beyond its first MiB go out on a helper thread.
//
// Every failure of the four guarded operations (open, block read, block write, close) is shown through
// the view's ShowMessage, naming the file and the system's reason, and then absorbed: the object goes
// on in a defined state and the caller learns of the failure only from IsOpen, EndOfFile or HadFailure.
// Before every logical block it reads and every block it writes, the object lets the view process
// pending messages, so a window stays responsive during a long run. Given a clock, it adds up the time
// those four operations take (IoNanos): the decode run's read and write times.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "io/block_writer.h"
#include "io/file_system.h"
#include "run/clock.h"
#include "run/decode_view.h"
#include "simd/byte_scan.h"

namespace quenbrix {

// The logical block of the line rules.
inline constexpr std::size_t BlockSize = 32768;
// Longest text line handed out; the rest of a longer line is consumed and dropped.
inline constexpr std::size_t kMaxLineLength = 255;
// Longest raw chunk handed out by one ReadLine.
inline constexpr std::size_t kMaxRawChunk = 254;
// Bytes a file is read in at a time (a smaller file in one read of its size).
inline constexpr std::size_t kReadSize = std::size_t{256} << 10;
// Bytes a written file's block holds before it goes out: kFirstWriteBlockSize while the file's first
// MiB is written (TFileBuffer::kBytesBeforeWriteBehind), kWriteBlockSize after it. Measured against
// 256 KiB on big files: writes of 1 MiB take a quarter of the system calls and a third less system time,
// which is most of such a file's time; but a block of 1 MiB from the start made a file of 1 MiB fault
// in twice its memory as the block grew, a third more processor time than blocks of 256 KiB.
inline constexpr std::size_t kFirstWriteBlockSize = std::size_t{256} << 10;
inline constexpr std::size_t kWriteBlockSize = std::size_t{1} << 20;

// The message for a file that could not be opened, as OpenFile shows it: "Error Preparing NAME for
// Read." (or "... for Write."), then the system's reason for the errno value `error`.
std::string PreparingFailedMessage(std::string_view fileName, bool forRead, int error);

// Which way a TFileBuffer uses its file, and whether it hands out text lines or raw bytes.
enum class FileAccess { Read, Write };
enum class FileContent { Text, Raw };

// One line of the raw view.
struct RawLine {
    // The line's bytes without its line end; at most the rest of a logical block.
    std::string_view bytes;
    // The line end that follows: "\r\n", "\n" or "\r" (a CR LF split by a block's end included), or
    // empty when `continues` or at the end of the input. A blank line is a line of its own.
    std::string_view end;
    // The line goes on beyond `bytes`, which is one block-sized piece of it: the next ReadRawLine gives
    // the next piece (which may hold nothing but the line's end).
    bool continues = false;
};

class TFileBuffer {
public:
    // Read mode, text mode, closed. The view receives the failure messages and the message turns; every
    // file access goes through `files`. Without a clock the object does not time itself.
    TFileBuffer(DecodeView& view, FileSystem& files);
    // The same, timing its file operations on `clock`.
    TFileBuffer(DecodeView& view, FileSystem& files, Clock& clock);
    // Releases a descriptor that is still open, without writing the bytes still waiting: callers that
    // want them written call CloseFile first.
    ~TFileBuffer();
    TFileBuffer(const TFileBuffer&) = delete;
    TFileBuffer& operator=(const TFileBuffer&) = delete;

    // Sets ReadMode and BinaryMode, then resets the buffer, whose start position depends on the mode.
    // Call while no file is open: bytes still waiting to be written are dropped.
    void SetMode(FileAccess access, FileContent content);

    // BufCount 0, BufPos 0 (read mode) or 1 (write mode), BufFilePos 0, EndOfFile false. The file
    // itself is not touched.
    void ResetBuffer();

    // Opens `name` for reading (read mode) or creates it as a new file for writing (write mode). Call
    // only while IsOpen is false. On failure shows "Error Preparing <name> for Read." or "... for
    // Write." and leaves IsOpen false; in write mode a name already taken by any entry is not a failure
    // to show: IsOpen stays false, NameTaken becomes true and the entry is left as it was. Does not
    // reset the buffer state.
    void OpenFile(const std::string& name);

    // Writes the waiting bytes (write mode) and closes. A failed close shows "Error Closing file."; the
    // descriptor is released either way, so IsOpen is false afterwards. Does nothing when not open.
    void CloseFile();

    // Read mode, open file only (throws std::logic_error otherwise). Text mode: the next line without its
    // line end, at most 255 bytes. Raw mode: the next chunk of at most 254 bytes, never crossing a block.
    // The view stays valid until the next call that reads. Inline for the decode run's case, once per
    // input line: a text line of the block at hand.
    std::string_view ReadLine() {
        if (BinaryMode || BufPos == 0 || BufPos > BufCount || !IsOpen) {
            return ReadLineFilling();
        }
        const char* const block = Block();
        const std::size_t start = BufPos - 1;
        std::size_t pos = start + FindLineEnd(block + start, BufCount - start);
        const std::size_t length = std::min(pos - start, kMaxLineLength);
        while (pos < BufCount && (block[pos] == '\r' || block[pos] == '\n')) {
            ++pos;
        }
        BufPos = static_cast<std::uint32_t>(pos + 1);
        return {block + start, length};
    }

    // The raw view, read mode, open file only (throws std::logic_error otherwise). Peek: the unread bytes
    // of the current logical block; when it is used up, the next one is read first. Empty at the end
    // of the input (EndOfFile is then true). Skip consumes the first `count` of them (at most as many
    // as Peek gave). The bytes stay valid until the next call that reads.
    std::string_view Peek();
    void Skip(std::size_t count) { BufPos = static_cast<std::uint32_t>(BufPos + count); }
    // Read mode: what Peek would give, but without reading: empty when the current logical block is
    // used up (or none was read yet), which the next ReadLine or Peek then reads. For a reader that takes
    // a run of lines out of the block at hand; Skip consumes them.
    std::string_view BlockLeft() const {
        return BufPos == 0 || BufPos > BufCount
                   ? std::string_view()
                   : std::string_view(Block() + BufPos - 1, BufCount - (BufPos - 1));
    }
    // The next line as it stands (see RawLine), consumed with its line end. An empty line without an
    // end and not continued means the end of the input.
    RawLine ReadRawLine();

    // Reads the next logical block; in text mode the block is cut back to its last CR or LF and the
    // bytes behind it start the next one. Shows "Error Reading Block from File" when a read fails, and
    // then behaves as if the file ended where that read would have started: what was read before it is
    // used. A file is read no further than the size it reports (asked again only when it may cut the
    // block short, so a file that grows is read as far as it has grown). A stream is read to its end:
    // each fill reads until the block and the byte after it are there or the stream has ended; so a
    // stream is cut into the same blocks and lines as a file of the same bytes.
    void FillBuffer();

    // Write mode: appends the bytes (text mode: then CR LF, unless `text` is empty). A block is written
    // when the next piece would overflow it. Inline for the decode run's case, once per data line: raw
    // bytes that fit into the block.
    void WriteData(std::string_view text) {
        if (BinaryMode && text.size() <= m_capacity - BufCount) {
            if (!text.empty()) {
                std::memcpy(m_data.get() + BufCount, text.data(), text.size());
            }
            BufCount += text.size();
            return;
        }
        WriteDataFlushing(text);
    }

    // Write mode, raw mode: room for `count` bytes (at most kWriteBlockSize) at the end of the block,
    // flushing it first when they do not fit; Wrote then appends the first `used` of them. For a decoder
    // that puts its bytes straight into the block.
    char* Room(std::size_t count) {
        return count <= m_capacity - BufCount ? m_data.get() + BufCount : MakeRoom(count);
    }
    void Wrote(std::size_t used) { BufCount += used; }
    // Write mode: the room left in the block as it stands, neither grown nor flushed; Wrote appends what
    // was put there. For a decoder that fills the block in place while its bytes fit and hands the piece
    // that does not fit to WriteData, so that the block grows and goes out where WriteData alone would
    // have made it.
    std::span<char> RoomLeft() { return {m_data.get() + BufCount, m_capacity - BufCount}; }

    // Writes the waiting bytes at the file's position; shows "Error Writing Block to File" when they
    // do not all reach the file. After such a failure nothing more is written to this file until it is
    // closed, so the file keeps a clean prefix and a full disk costs one message, not one per block.
    // With WriteBehind the block goes out on a helper thread while the caller fills the next one; a
    // failure then shows at the next FlushBuffer or at CloseFile, whichever comes first, with the same
    // message, the same prefix kept and nothing written after it. A file's first kBytesBeforeWriteBehind
    // bytes and its last block, flushed by CloseFile after the helper's, are written by the caller: the
    // helper starts at the first block flushed behind and then serves the object's later files too.
    void FlushBuffer();
    // What WriteBehind still writes at once of each file.
    static constexpr std::size_t kBytesBeforeWriteBehind = std::size_t{1} << 20;
    // The most a file's block holds once `flushed` bytes of it have gone out (an object that held a
    // larger block for an earlier file keeps it).
    static constexpr std::size_t BlockLimit(std::int64_t flushed) {
        return flushed < static_cast<std::int64_t>(kBytesBeforeWriteBehind) ? kFirstWriteBlockSize
                                                                            : kWriteBlockSize;
    }

    // Size of the open file in bytes, -1 for a stream whose size is not known; the read position does
    // not move. Open file only (throws std::logic_error otherwise).
    std::int64_t FileSize();

    // Nanoseconds spent, over the object's life, in OpenFile, FillBuffer, FlushBuffer and CloseFile
    // (the wait for the writing helper and the message turns and failure messages inside them
    // included); 0 without a clock. Two clock readings per call, none per line.
    std::int64_t IoNanos() const { return m_ioNanos; }

    // Write mode: bytes handed to the file last opened; all of them reached it unless HadFailure.
    std::int64_t BytesWritten() const { return m_bytesWritten; }
    // Write mode: a block write or the close of the file last opened failed.
    bool HadFailure() const { return m_writeFailed || m_closeFailed; }
    // Write mode: a block write of the file last opened failed, so the file lacks bytes it was given.
    bool HadWriteFailure() const { return m_writeFailed; }

private:
    int DataFile = -1;
    std::string DataFileName;
    // Read mode: bytes in the current logical block; write mode: bytes waiting to be written.
    std::size_t BufCount = 0;

public:
    // Read mode: position (from 1) of the next unread byte of the logical block, 0 before the first
    // fill. Not kept in write mode.
    std::uint32_t BufPos = 0;
    // Read mode: file offset of the logical block's first byte. So BufFilePos + BufPos - 1 bytes are
    // consumed.
    std::int64_t BufFilePos = 0;
    bool EndOfFile = false;
    bool IsOpen = false;
    // Read mode: the open file is a stream (a pipe, a FIFO, a socket), read to its end.
    bool IsStream = false;
    // Write mode: the last OpenFile found its name taken (and showed nothing).
    bool NameTaken = false;
    // Write mode: write a file's blocks beyond its first kBytesBeforeWriteBehind bytes, but for its
    // last, on a helper thread (see FlushBuffer). Off on construction.
    bool WriteBehind = false;
    // Write mode: no block grows beyond kFirstWriteBlockSize, as in a file's first MiB, so none goes out
    // behind either. For runs decoded at once, which together should hold about what one run alone
    // holds; the other runs keep the processor busy while one writes. Off on construction.
    bool SmallBlocks = false;

private:
    // Set through SetMode, so that the buffer state always matches them.
    bool ReadMode = true;
    bool BinaryMode = false;

    // Adds the time of the outermost of nested timed calls (the flush inside CloseFile) to m_ioNanos.
    class Timing;

    // Shows `text` for the open file with the system's reason for `error`.
    void ShowFailure(std::string_view text, int error);
    void WriteFailed(int error);
    void RequireReading() const;
    // ReadLine when the block is used up (or in raw mode): fills it first.
    std::string_view ReadLineFilling();
    // WriteData of a piece that does not fit (or of text): flushes as it goes.
    void WriteDataFlushing(std::string_view text);
    // Write mode: grows the block towards BlockLimit so that it holds `need` bytes; false when it
    // cannot (the block is full and must go out first).
    bool GrowBlock(std::size_t need);
    // Room when the block has too little: grown or flushed.
    char* MakeRoom(std::size_t count);
    // Makes the buffer hold at least `want` bytes from the file offset `from` on, or all there are:
    // the bytes before `from` are dropped, more are read. Returns the bytes held from `from` on.
    std::size_t Gather(std::int64_t from, std::size_t want);
    // One read behind the bytes held, `need` more being wanted: from a file up to its size, or from a
    // stream. The bytes read, 0 when there are no more, -1 when the read failed.
    ssize_t ReadMore(std::size_t need);
    // Room for reading: at least two blocks, more for a larger file (up to kReadSize and a block).
    void Reserve(std::size_t capacity);
    const char* Block() const { return m_data.get() + m_blockOffset; }

    DecodeView& m_view;
    FileSystem& m_files;
    Clock* const m_clock = nullptr;
    std::int64_t m_ioNanos = 0;
    bool m_timing = false;
    // The bytes: read mode, file bytes from the offset m_heldFrom on, m_held of them, the current
    // logical block at m_blockOffset; write mode, the block being filled.
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::int64_t m_heldFrom = 0;
    std::size_t m_held = 0;
    std::size_t m_blockOffset = 0;
    // Read mode: the file offset of the next logical block.
    std::int64_t m_nextBlock = 0;
    // Read mode: the file's size when last asked, and whether no block was read since.
    std::int64_t m_knownSize = 0;
    bool m_sizeIsCurrent = false;
    // Read mode: nothing more is to be read (a stream has ended, or a read failed).
    bool m_readEnded = false;
    // Read mode: the last raw line ended with a CR at its block's end and the LF after it, the next
    // block's first byte, is part of that line end.
    bool m_lfTaken = false;
    // Write mode: a block write failed since the file was opened.
    bool m_writeFailed = false;
    // Write mode: the last close reported an error.
    bool m_closeFailed = false;
    // Write mode: bytes flushed since the file was opened.
    std::int64_t m_bytesWritten = 0;
    // Write mode: CloseFile is flushing the file's last block.
    bool m_closing = false;
    // Write mode with WriteBehind: the helper, made at the first block that goes out behind and kept
    // for the object's later files.
    std::unique_ptr<BlockWriter> m_writer;
};

}  // namespace quenbrix
