// TFileBuffer: one file behind one block of BlockSize bytes, read as text lines or raw chunks, or
// written as raw bytes or CR LF-terminated lines. It is the engine's only access to file contents.
//
// Every failure of the four guarded operations (open, block read, block write, close) is shown through
// the view's ShowMessage, naming the file and the system's reason, and then absorbed: the object goes
// on in a defined state and the caller learns of the failure only from IsOpen, EndOfFile or HadFailure.
// Before every block it reads or writes, the object lets the view process pending messages, so a window stays
// responsive during a long run. Given a clock, it adds up the time those four operations take (IoNanos): the
// decode run's read and write times.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/block_writer.h"
#include "io/file_system.h"
#include "run/clock.h"
#include "run/decode_view.h"

namespace quenbrix {

inline constexpr std::size_t BlockSize = 32768;
// Longest text line handed out; the rest of a longer line is consumed and dropped.
inline constexpr std::size_t kMaxLineLength = 255;
// Longest raw chunk handed out by one ReadLine.
inline constexpr std::size_t kMaxRawChunk = 254;

// The message for a file that could not be opened, as OpenFile shows it: "Error Preparing NAME for
// Read." (or "... for Write."), then the system's reason for the errno value `error`.
std::string PreparingFailedMessage(std::string_view fileName, bool forRead, int error);

// Which way a TFileBuffer uses its file, and whether it hands out text lines or raw bytes.
enum class FileAccess { Read, Write };
enum class FileContent { Text, Raw };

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
    // The view points into the block and stays valid until the next ReadLine.
    std::string_view ReadLine();

    // Reads the next block; in text mode the block is cut back to its last CR or LF and the bytes behind
    // it are read again by the next fill. Shows "Error Reading Block from File" when the read fails, and
    // then behaves as at the end of the file. A file is read no further than the size it reports. A
    // stream is read to its end: each fill reads until the block is full or the stream has ended, and
    // the bytes behind the cut, which a stream cannot give again, move to the front of the next block;
    // so a stream is cut into the same blocks and lines as a file of the same bytes.
    void FillBuffer();

    // Write mode: appends the bytes (text mode: then CR LF, unless `text` is empty). A block is written
    // when the next piece would overflow it. Inline for the decode run's case, once per data line: raw
    // bytes that fit into the block.
    void WriteData(std::string_view text) {
        if (BinaryMode && text.size() <= BlockSize - BufCount) {
            if (!text.empty()) {
                std::memcpy(Buffer.data() + BufCount, text.data(), text.size());
            }
            BufCount = static_cast<std::uint16_t>(BufCount + text.size());
            BufPos = static_cast<std::uint16_t>(BufCount + 1);
            return;
        }
        WriteDataFlushing(text);
    }

    // Writes the waiting bytes at the file's position; shows "Error Writing Block to File" when they
    // do not all reach the file. After such a failure nothing more is written to this file until it is
    // closed, so the file keeps a clean prefix and a full disk costs one message, not one per block.
    // With WriteBehind the block goes out on a helper thread while the caller fills the next one; a
    // failure then shows at the next FlushBuffer or at CloseFile, whichever comes first, with the same
    // message, the same prefix kept and nothing written after it. The first 32 blocks of a file (1 MiB)
    // and the last, flushed by CloseFile after the helper's, are written by the caller: the helper
    // starts at the first block flushed behind, the 33rd of a file of more than 33 blocks, and then
    // serves the object's later files too.
    void FlushBuffer();
    // The blocks of each file that WriteBehind still writes at once.
    static constexpr std::size_t kBlocksBeforeWriteBehind = 32;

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
    // Not cleared on construction: only the bytes a fill or WriteData put there are ever read, and
    // clearing two blocks per input file is a cost a batch of small files would feel.
    std::array<char, BlockSize> Buffer;
    std::string DataFileName;
    std::uint16_t BufCount = 0;

public:
    // Read mode: position (from 1) of the next unread byte, 0 before the first fill.
    // Write mode: position of the next free byte, always BufCount + 1.
    std::uint16_t BufPos = 0;
    // Read mode: file offset of the block's first byte. So BufFilePos + BufPos - 1 bytes are consumed.
    std::int64_t BufFilePos = 0;
    bool EndOfFile = false;
    bool IsOpen = false;
    // Read mode: the open file is a stream (a pipe, a FIFO, a socket), read to its end.
    bool IsStream = false;
    // Write mode: the last OpenFile found its name taken (and showed nothing).
    bool NameTaken = false;
    // Write mode: write a file's blocks beyond its first 32, but for its last, on a helper thread (see
    // FlushBuffer). Off on construction.
    bool WriteBehind = false;

private:
    // Set through SetMode, so that the buffer state always matches them.
    bool ReadMode = true;
    bool BinaryMode = false;

    // Adds the time of the outermost of nested timed calls (the flush inside CloseFile) to m_ioNanos.
    class Timing;

    // Shows `text` for the open file with the system's reason for `error`.
    void ShowFailure(std::string_view text, int error);
    void WriteFailed(int error);
    // WriteData of a piece that does not fit (or of text): flushes as it goes.
    void WriteDataFlushing(std::string_view text);
    // One fill's reading: from a file at the block start, or from a stream behind the bytes kept from
    // the last block. The bytes now in the block, or -1 when the read failed.
    ssize_t ReadFromFile(std::int64_t blockStart);
    ssize_t ReadFromStream(std::size_t kept);

    DecodeView& m_view;
    FileSystem& m_files;
    Clock* const m_clock = nullptr;
    std::int64_t m_ioNanos = 0;
    bool m_timing = false;
    // Read mode: the file offset the next fill reads from.
    std::int64_t m_nextReadPos = 0;
    // Read mode: the file's size when last asked, and whether no block was read since.
    std::int64_t m_knownSize = 0;
    bool m_sizeIsCurrent = false;
    // Read mode, stream: bytes the last fill read (the block before its cut), and whether the stream
    // has ended; nothing is read from it after that.
    std::size_t m_blockRead = 0;
    bool m_streamEnded = false;
    // Write mode: a block write failed since the file was opened.
    bool m_writeFailed = false;
    // Write mode: the last close reported an error.
    bool m_closeFailed = false;
    // Write mode: bytes flushed since the file was opened.
    std::int64_t m_bytesWritten = 0;
    // Write mode: CloseFile is flushing the file's last block.
    bool m_closing = false;
    // Write mode: blocks flushed since the file was opened.
    std::size_t m_blocksFlushed = 0;
    // Write mode with WriteBehind: the helper, made at the first block that goes out behind (the
    // file's 33rd) and kept for the object's later files.
    std::unique_ptr<BlockWriter> m_writer;
};

}  // namespace quenbrix
