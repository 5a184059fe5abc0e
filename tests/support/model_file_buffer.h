// The file buffer's reading as it was when every fill read one block of BlockSize bytes: the plain model
// that TFileBuffer's reading must match, result for result and position for position, however it
// reads the file underneath. Text mode: lines of at most 255 bytes from blocks cut back to their last
// line end; raw mode: chunks of at most 254 bytes that never cross a block. A file is read no further
// than its size; a stream is read to its end, a block at a time, the bytes behind a cut carried over.
// A failed read ends the input there, as the end of the file would.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/file_buffer.h"
#include "io/file_system.h"

namespace quenbrix::test {

class ModelFileBuffer {
public:
    ModelFileBuffer(FileSystem& files, FileContent content)
        : m_files(files), m_raw(content == FileContent::Raw) {}
    ~ModelFileBuffer();
    ModelFileBuffer(const ModelFileBuffer&) = delete;
    ModelFileBuffer& operator=(const ModelFileBuffer&) = delete;

    bool Open(const std::string& path);
    // The next line (text) or chunk (raw); empty once the input is used up, which sets EndOfFile.
    std::string_view ReadLine();
    bool EndOfFile() const { return m_endOfFile; }
    // Input bytes consumed so far (BufFilePos + BufPos - 1 of a TFileBuffer).
    std::int64_t Consumed() const { return m_bufFilePos + (m_bufPos == 0 ? 1 : m_bufPos) - 1; }
    // Fills made so far, the one that found the end included.
    int Fills() const { return m_fills; }

private:
    void FillBuffer();

    FileSystem& m_files;
    const bool m_raw;
    int m_fd = -1;
    bool m_stream = false;
    std::array<char, BlockSize> m_buffer;
    std::size_t m_bufCount = 0;
    std::size_t m_bufPos = 0;
    std::int64_t m_bufFilePos = 0;
    bool m_endOfFile = false;
    std::int64_t m_nextReadPos = 0;
    std::size_t m_blockRead = 0;
    bool m_streamEnded = false;
    int m_fills = 0;
};

}  // namespace quenbrix::test
