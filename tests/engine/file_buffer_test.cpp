/*
 * Runs TFileBuffer against real files in a temporary directory and checks what it reads, what it
 * writes and what it reports. RecordingView collects the messages and the "process" turns, while
 * the file system handed to the buffer decides whether calls go straight through, are counted and
 * made to fail, or land on a full disk. Reading is checked against hand-written lists and against
 * ModelFileBuffer, which reads the same bytes independently. Writing is checked by closing the
 * buffer, since the last block waits until then, and comparing the file on disk. Several tests use
 * one buffer for a second file to show that no state is carried over.
 */
#include "io/file_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "faulty_file_system.h"
#include "forwarding_file_system.h"
#include "model_file_buffer.h"
#include "recording_view.h"
#include "stream_feeder.h"
#include "temp_dir.h"
#include "tree_snapshot.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

// Every ReadLine result, read the way the decode run reads: while EndOfFile is false.
std::vector<std::string> ReadAll(TFileBuffer& buffer) {
    // EndOfFile turns true only in the call that finds nothing left, and that call returns an
    // empty string. So each expected list ends with "": the input "x" gives {"x", ""}, and an
    // empty file gives {""}.
    std::vector<std::string> lines;
    while (!buffer.EndOfFile) {
        lines.emplace_back(buffer.ReadLine());
    }
    return lines;
}

// Goes through a whole open, read and close with a buffer of its own, and fails the test if the
// view was shown a message. The lines are copied into strings, so they outlive the buffer and the
// directory.
std::vector<std::string> ReadAllOf(const std::string& bytes, bool binary) {
    TempDir dir;
    WriteFile(dir / "in", bytes);
    RecordingView view;
    PosixFileSystem files;
    TFileBuffer buffer(view, files);
    buffer.SetMode(FileAccess::Read, binary ? FileContent::Raw : FileContent::Text);
    buffer.OpenFile(dir / "in");
    EXPECT_TRUE(buffer.IsOpen);
    std::vector<std::string> lines = ReadAll(buffer);
    buffer.CloseFile();
    EXPECT_TRUE(view.Messages().empty());
    return lines;
}

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// One input and the lines ReadLine must give for it, with the closing empty one included.
struct LineCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
};

TEST(FileBufferTextMode, SplitsLinesAsTheFormatDefines) {
    const std::string a255(255, 'a');
    // 3276 lines of 10 bytes, then a line whose CR is byte 32768 of the file: its LF opens block two.
    const std::string crOnBoundary = Repeat("ABCDEFGH\r\n", 3276) + "ABCDEFG\r\ntail";
    std::vector<std::string> crOnBoundaryLines(3276, "ABCDEFGH");
    // The LF that opens block two is not joined to its CR in block one. It counts as a run of line
    // ends at the start of a block, which gives an empty line just as it does at the start of a
    // file, hence the "" before "tail".
    crOnBoundaryLines.insert(crOnBoundaryLines.end(), {"ABCDEFG", "", "tail", ""});

    // In the last case the cut to 255 applies per block: the first block holds nothing but a's and
    // gives 255 of them, then the 300 b's in the second block begin a line of their own, which is
    // cut to 255 in turn.
    const std::vector<LineCase> cases = {
        {"crlf lines", "abc\r\ndef\r\n", {"abc", "def", ""}},
        {"runs of line ends count as one", "\r\n\r\nabc\r\n\r\n\r\ndef", {"", "abc", "def", ""}},
        {"every kind of line end", "a\rb\nc\n\rd\r\r\ne", {"a", "b", "c", "d", "e", ""}},
        {"empty file", "", {""}},
        {"one letter without line end", "x", {"x", ""}},
        {"long line cut to 255", std::string(300, 'a') + "\r\nshort", {a255, "short", ""}},
        {"NUL and ^Z are ordinary", std::string("a\0b\x1a", 4) + "\n", {std::string("a\0b\x1a", 4), ""}},
        {"CR at the block's last byte", crOnBoundary, crOnBoundaryLines},
        {"line longer than a block",
         std::string(BlockSize, 'a') + std::string(300, 'b') + "\r\nnext\r\n",
         {a255, std::string(255, 'b'), "next", ""}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAllOf(c.input, false), c.lines);
    }
}

// One input for ReadRawLine. Joining the bytes and line ends of the pieces gives the input back,
// since nothing is cut or merged in this view.
struct RawCase {
    const char* name;
    std::string input;
    // Each raw line as bytes, end and whether it continues ("+"), and the position after it.
    std::vector<std::tuple<std::string, std::string, bool, std::int64_t>> lines;
};

TEST(FileBufferRawView, GivesEveryLineWithItsExactLineEndAndLongLinesInBlockPieces) {
    // With BlockSize - 1 x's the CR is the last byte of block one and the LF the first of block
    // two, so the position after that line is BlockSize + 1.
    const std::string x(BlockSize - 1, 'x');
    const std::string z(BlockSize + 100, 'z');
    // LF CR is two line ends here: "d" ends with the LF and an empty line ends with the CR.
    // ReadLine takes the same pair as one run and gives no empty line for it.
    const std::vector<RawCase> cases = {
        {"every kind of line end and blank lines",
         "a\r\nb\n\nc\rd\n\re",
         {{"a", "\r\n", false, 3},
          {"b", "\n", false, 5},
          {"", "\n", false, 6},
          {"c", "\r", false, 8},
          {"d", "\n", false, 10},
          {"", "\r", false, 11},
          {"e", "", false, 12},
          {"", "", false, 12}}},
        {"a CR LF split by a block's end stays one line end",
         x + "\r\ny\n",
         {{x, "\r\n", false, BlockSize + 1},
          {"y", "\n", false, BlockSize + 3},
          {"", "", false, BlockSize + 3}}},
        {"a line longer than a block comes in pieces",
         z + "\n",
         {{z.substr(0, BlockSize), "", true, BlockSize},
          {z.substr(BlockSize), "\n", false, BlockSize + 101},
          {"", "", false, BlockSize + 101}}},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in", c.input);
        RecordingView view;
        PosixFileSystem files;
        TFileBuffer buffer(view, files);
        buffer.OpenFile(dir / "in");
        for (const auto& [bytes, end, continues, position] : c.lines) {
            const RawLine line = buffer.ReadRawLine();
            // Compared inside EXPECT_TRUE so that a mismatch prints only the length, not a piece
            // of up to BlockSize bytes.
            EXPECT_TRUE(line.bytes == bytes) << line.bytes.size();
            EXPECT_EQ(line.end, end);
            EXPECT_EQ(line.continues, continues);
            // The two fields together, less one, give the number of bytes consumed from the start
            // of the file: 3 after "a\r\n", whichever block the line came from.
            EXPECT_EQ(buffer.BufFilePos + buffer.BufPos - 1, position);
        }
        EXPECT_TRUE(buffer.EndOfFile);
    }
}

TEST(FileBufferRawView, ReadLineGoesOnFromWhereTheRawViewLeftOff) {
    // A raw line ending in a CR LF split by the block's end, then lines by the line rules.
    TempDir dir;
    // The raw read has to take the LF from block two along with its CR. If it left the LF behind,
    // the next ReadLine would give an empty line instead of "line two".
    WriteFile(dir / "in", std::string(BlockSize - 1, 'x') + "\r\nline two\r\n\r\nthree");
    RecordingView view;
    PosixFileSystem files;
    TFileBuffer buffer(view, files);
    buffer.OpenFile(dir / "in");
    EXPECT_EQ(buffer.ReadRawLine().end, "\r\n");
    EXPECT_EQ(buffer.ReadLine(), "line two");
    // ReadLine has consumed the whole run of line ends after "line two", so Peek shows "three"
    // without consuming it. Skip(2) then drops "th", and ReadLine gives what remains.
    EXPECT_EQ(buffer.Peek(), "three");
    buffer.Skip(2);
    EXPECT_EQ(buffer.ReadLine(), "ree");
    EXPECT_EQ(buffer.ReadLine(), "");
    EXPECT_TRUE(buffer.EndOfFile);
}

TEST(FileBufferRawMode, ChunksNeverExceed254BytesOrCrossABlock) {
    const std::string bytes255 = RandomBytes(255, 1);
    EXPECT_EQ(ReadAllOf(bytes255, true),
              (std::vector<std::string>{bytes255.substr(0, 254), bytes255.substr(254), ""}));

    // A block of 32768 bytes is 129 chunks of 254 (32766 bytes) and one of 2. The 10 bytes of the
    // second block are not used to fill up that short chunk, so they come as a chunk of their own,
    // followed by the empty one at the end.
    const std::string big = RandomBytes(BlockSize + 10, 2);
    const std::vector<std::string> chunks = ReadAllOf(big, true);
    ASSERT_EQ(chunks.size(), 129u + 3u);
    for (std::size_t i = 0; i < 129; ++i) {
        EXPECT_EQ(chunks[i].size(), 254u);
    }
    EXPECT_EQ(chunks[129].size(), 2u);
    EXPECT_EQ(chunks[130].size(), 10u);
    EXPECT_EQ(chunks[131], "");
    // The sizes alone would not show a lost or repeated byte at the block's end; the joined chunks
    // do.
    std::string joined;
    for (const std::string& chunk : chunks) {
        joined += chunk;
    }
    EXPECT_EQ(joined, big);
}

TEST(FileBufferTextMode, PositionCountsConsumedBytesAndFileSizeDoesNotMoveIt) {
    TempDir dir;
    WriteFile(dir / "in", "abc\r\ndef\nlast");
    RecordingView view;
    PosixFileSystem files;
    TFileBuffer buffer(view, files);
    buffer.OpenFile(dir / "in");
    EXPECT_EQ(buffer.ReadLine(), "abc");
    EXPECT_EQ(buffer.BufFilePos + buffer.BufPos - 1, 5);
    // The size is asked for between two reads on purpose: if it moved the read position, the next
    // line would not be "def" and the count after it would not be 9.
    EXPECT_EQ(buffer.FileSize(), 13);
    EXPECT_EQ(buffer.ReadLine(), "def");
    EXPECT_EQ(buffer.BufFilePos + buffer.BufPos - 1, 9);
    EXPECT_EQ(buffer.ReadLine(), "last");
    EXPECT_EQ(buffer.BufFilePos + buffer.BufPos - 1, 13);
    buffer.CloseFile();
}

TEST(FileBufferTextMode, CutsEveryBlockBackToItsLastLineEndAndReadsTheRestAgain) {
    // Lines of 7 bytes: a block of 32768 ends inside a line, which must come back whole.
    std::string input;
    // 4681 lines fill 32767 bytes, so the first block ends one byte into "104681". Without the cut
    // back to the last line end, that number would come out as "1" and "04681".
    for (int i = 0; i < 20000; ++i) {
        input += std::to_string(100000 + i) + "\n";
    }
    const std::vector<std::string> lines = ReadAllOf(input, false);
    ASSERT_EQ(lines.size(), 20001u);
    // ASSERT stops at the first wrong line; one shifted line would otherwise be reported thousands
    // of times.
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(lines[static_cast<std::size_t>(i)], std::to_string(100000 + i));
    }
}

TEST(FileBuffer, GivesTheWindowAMessageTurnBeforeEveryBlockAndReadsAndWritesInLargePieces) {
    TempDir dir;
    WriteFile(dir / "in", Repeat("0123456789abcde\n", 5000));  // 80000 bytes: three blocks
    RecordingView view;
    FaultyFileSystem files;
    TFileBuffer input(view, files);
    input.OpenFile(dir / "in");
    ReadAll(input);
    input.CloseFile();
    EXPECT_EQ(files.Calls(FileOp::Read), 1);  // one read of the whole file
    // The 80000 bytes make blocks of 32768, 32768 and 14464 bytes, and a fourth fill finds the
    // end. Turns follow blocks and not reads, so one large read still gives four of them.
    EXPECT_EQ(view.Count("process"), 4);      // a turn per block, the fill that finds the end included

    TFileBuffer output(view, files);
    output.SetMode(FileAccess::Write, FileContent::Raw);
    output.OpenFile(dir / "out");
    // Each of the three blocks holds as many whole pieces of 100 bytes as fit, which leaves 10 to
    // 12 pieces for CloseFile to write as the fourth block.
    const std::size_t pieces = 3 * kFirstWriteBlockSize / 100 + 10;
    for (std::size_t i = 0; i < pieces; ++i) {
        output.WriteData(std::string(100, 'x'));
    }
    output.CloseFile();
    EXPECT_EQ(files.Calls(FileOp::Write),
              4);  // three blocks a little short of kFirstWriteBlockSize, the rest
    // The view is shared with the input above, so its four turns are still in the count; the
    // output adds one for each block written.
    EXPECT_EQ(view.Count("process"), 4 + 4);
    EXPECT_EQ(ReadFile(dir / "out"), std::string(pieces * 100, 'x'));
}

// A block that is exactly full stays in the buffer. The next piece forces it out and then waits
// itself, so one more write happens at CloseFile.
TEST(FileBufferRawWrite, WritesABlockOnlyWhenTheNextPieceWouldNotFit) {
    TempDir dir;
    RecordingView view;
    FaultyFileSystem files;
    TFileBuffer output(view, files);
    output.SetMode(FileAccess::Write, FileContent::Raw);
    output.OpenFile(dir / "out");
    const std::string piece(128, 'p');
    for (std::size_t i = 0; i < kFirstWriteBlockSize / 128; ++i) {  // exactly one block
        output.WriteData(piece);
    }
    EXPECT_EQ(files.Calls(FileOp::Write), 0);
    output.WriteData("tail");
    EXPECT_EQ(files.Calls(FileOp::Write), 1);
    // Only the full block is on disk at this point; "tail" is still in the buffer.
    EXPECT_EQ(ReadFile(dir / "out").size(), kFirstWriteBlockSize);
    output.CloseFile();
    EXPECT_EQ(ReadFile(dir / "out"), std::string(kFirstWriteBlockSize, 'p') + "tail");

    // The same object serves the next file; a close with nothing waiting writes nothing.
    output.OpenFile(dir / "empty");
    output.CloseFile();
    // The two writes are the full block and "tail", both from the first file.
    EXPECT_EQ(files.Calls(FileOp::Write), 2);
    EXPECT_EQ(ReadFile(dir / "empty"), "");
    EXPECT_TRUE(view.Messages().empty());
}

// An empty piece adds nothing, not even a bare CR LF, so "ab", "" and "c" give two lines.
TEST(FileBufferTextWrite, EndsEachNonEmptyPieceWithCrLf) {
    TempDir dir;
    RecordingView view;
    PosixFileSystem files;
    TFileBuffer output(view, files);
    output.SetMode(FileAccess::Write, FileContent::Text);
    output.OpenFile(dir / "out");
    output.WriteData("ab");
    output.WriteData("");
    output.WriteData("c");
    output.CloseFile();
    EXPECT_EQ(ReadFile(dir / "out"), "ab\r\nc\r\n");
}

TEST(FileBufferOpen, WriteModeNeverOpensWhatAlreadyStandsAtTheNameAndReadModeCreatesNothing) {
    TempDir dir;
    WriteFile(dir / "old", "previous contents");
    // Each kind of entry would show a different wrong way to open: following "link" could
    // overwrite "old", following "dangling" would create "nowhere", and opening a FIFO for writing
    // with no reader would block the test.
    ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((dir / "old").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const TreeSnapshot before = SnapshotTree(dir.path());
    RecordingView view;
    PosixFileSystem files;
    TFileBuffer output(view, files);
    output.SetMode(FileAccess::Write, FileContent::Raw);
    for (const char* name : {"old", "subdir", "link", "dangling", "fifo"}) {
        SCOPED_TRACE(name);
        output.OpenFile(dir / name);
        EXPECT_FALSE(output.IsOpen);
        EXPECT_TRUE(output.NameTaken);
    }
    // A taken name is told to the caller through NameTaken alone; no message is shown for it,
    // unlike the failed opens in the next test.
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_EQ(SnapshotTree(dir.path()), before);

    // A free name is created, and NameTaken goes back to false.
    output.OpenFile(dir / "new");
    EXPECT_TRUE(output.IsOpen);
    EXPECT_FALSE(output.NameTaken);
    output.WriteData("new");
    output.CloseFile();
    EXPECT_EQ(ReadFile(dir / "new"), "new");

    // A new buffer reads unless SetMode says otherwise. A missing input leaves NameTaken false,
    // because that flag is about names that are occupied.
    TFileBuffer input(view, files);
    input.OpenFile(dir / "missing");
    EXPECT_FALSE(input.IsOpen);
    EXPECT_FALSE(input.NameTaken);
    EXPECT_FALSE(Exists(dir / "missing"));
}

TEST(FileBufferOpen, ReportsEachFailedOpenOnceAndStaysClosed) {
    TempDir dir;
    WriteFile(dir / "file", "a file, not a directory");
    // `reason` is the system's text for the error, which the message carries between the mode and
    // the final full stop.
    struct Case {
        std::string path;
        bool read;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {dir / "missing", true, "No such file or directory"},
        {dir / "no/such/dir/file", false, "No such file or directory"},
        {dir / "file/below", false, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingView view;
        PosixFileSystem files;
        TFileBuffer buffer(view, files);
        buffer.SetMode(c.read ? FileAccess::Read : FileAccess::Write, FileContent::Text);
        buffer.OpenFile(c.path);
        EXPECT_FALSE(buffer.IsOpen);
        EXPECT_EQ(view.Messages(),
                  std::vector<std::string>{"Error Preparing " + c.path +
                                           (c.read ? " for Read. " : " for Write. ") + c.reason + "."});
        buffer.CloseFile();  // does nothing
        EXPECT_EQ(view.Messages().size(), 1u);
    }
}

// Using a closed buffer is treated as a mistake of the calling code: it throws, where a failed
// file operation is reported through the view.
TEST(FileBufferOpen, ReadingOrSizingAClosedFileThrows) {
    RecordingView view;
    PosixFileSystem files;
    TFileBuffer buffer(view, files);
    EXPECT_THROW(buffer.ReadLine(), std::logic_error);
    EXPECT_THROW(buffer.FileSize(), std::logic_error);
}

// A file whose name holds "full" is created as /dev/full, whose every write fails with the kernel's own
// ENOSPC (the device itself can no longer be opened as an output: outputs are always new files).
class FullDiskFileSystem final : public ForwardingFileSystem {
public:
    // Only the descriptor is exchanged, so the buffer's own block writes meet a real kernel error.
    // No O_CREAT is needed as the device already exists, and no entry named "full" appears in the
    // directory.
    int OpenForWrite(const std::string& path) override {
        if (path.find("full") == std::string::npos) {
            return ForwardingFileSystem::OpenForWrite(path);
        }
        return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    }
};

TEST(FileBufferWriteFailure, AFullDiskCostsOneMessageAndTheNextFileIsWrittenNormally) {
    // Writing behind reports the failure later, but no less: one message, and nothing of the failed
    // file's state left to spoil the next one.
    for (const bool writeBehind : {false, true}) {
        SCOPED_TRACE(writeBehind ? "writing behind" : "writing at once");
        TempDir dir;
        RecordingView view;
        FullDiskFileSystem files;
        TFileBuffer output(view, files);
        output.SetMode(FileAccess::Write, FileContent::Raw);
        output.WriteBehind = writeBehind;
        output.OpenFile(dir / "full");
        ASSERT_TRUE(output.IsOpen);
        // About thirty blocks after those written at once before the helper starts.
        const std::size_t pieces = (TFileBuffer::kBytesBeforeWriteBehind + 30 * kWriteBlockSize) / 200;
        // The pieces go on long after the first block has failed. Each later WriteData must accept
        // its data without adding a message of its own.
        for (std::size_t i = 0; i < pieces; ++i) {
            output.WriteData(std::string(200, 'z'));
        }
        output.CloseFile();
        EXPECT_EQ(view.Messages(), std::vector<std::string>{"Error Writing Block to File " + dir / "full" +
                                                            ": No space left on device."});

        // A whole block into the empty buffer, a piece of two blocks, then a short one.
        const std::string next = RandomBytes(3 * kWriteBlockSize, 18) + "fine";
        output.OpenFile(dir / "next");
        output.WriteData(std::string_view(next).substr(0, kWriteBlockSize));
        output.WriteData(std::string_view(next).substr(kWriteBlockSize, 2 * kWriteBlockSize));
        output.WriteData("fine");
        output.CloseFile();
        EXPECT_EQ(ReadFile(dir / "next"), next);
        // The view has seen both files, so a count of one means that the second file added no
        // message.
        EXPECT_EQ(view.Messages().size(), 1u);
    }
}

TEST(FileBufferWriteFailure, KeepsACleanPrefixAfterAFailedBlock) {
    TempDir dir;
    RecordingView view;
    FaultyFileSystem files;
    // The pieces of 128 bytes fill the first block exactly, so failing the second write leaves
    // precisely kFirstWriteBlockSize bytes. The buffer keeps that beginning of the file on disk
    // and does not remove it.
    files.FailNth(FileOp::Write, 2);
    TFileBuffer output(view, files);
    output.SetMode(FileAccess::Write, FileContent::Raw);
    output.OpenFile(dir / "out");
    const std::string data = RandomBytes(4 * kWriteBlockSize, 3);
    for (std::size_t at = 0; at < data.size(); at += 128) {
        output.WriteData(std::string_view(data).substr(at, 128));
    }
    output.CloseFile();
    EXPECT_EQ(view.Messages(), std::vector<std::string>{"Error Writing Block to File " + dir / "out" +
                                                        ": No space left on device."});
    // The flag still holds after CloseFile, so a caller can decide what to do with the file once
    // it is closed.
    EXPECT_TRUE(output.HadWriteFailure());
    EXPECT_EQ(ReadFile(dir / "out"), data.substr(0, kFirstWriteBlockSize));
    EXPECT_EQ(files.Calls(FileOp::Write), 2);  // nothing more was tried after the failure
}

using Lines = std::vector<std::pair<std::string, std::int64_t>>;

// Every ReadLine result with the bytes consumed after it, as the model reads `path`; `fills` counts
// its blocks.
Lines ModelLines(const std::string& path, FileContent content, int* fills = nullptr) {
    // Gives the expected result for the comparisons below, with nothing of TFileBuffer involved.
    // The fills are read after the loop, so the one that finds the end is counted too.
    PosixFileSystem files;
    ModelFileBuffer model(files, content);
    EXPECT_TRUE(model.Open(path));
    Lines lines;
    while (!model.EndOfFile()) {
        const std::string line(model.ReadLine());
        lines.emplace_back(line, model.Consumed());
    }
    if (fills != nullptr) {
        *fills = model.Fills();
    }
    return lines;
}

TEST(FileBufferReadFailure, EndsTheInputWhereTheFailedReadWouldHaveStarted) {
    TempDir dir;
    std::string input;
    // At least three times kReadSize, so that a second read is certain to happen and can fail.
    // Both kinds of line end are mixed in.
    for (int i = 0; input.size() < 3 * kReadSize; ++i) {
        input += std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
    }
    WriteFile(dir / "in", input);
    RecordingView view;
    FaultyFileSystem files;
    files.FailNth(FileOp::Read, 2);
    TFileBuffer buffer(view, files);
    buffer.OpenFile(dir / "in");
    Lines lines;
    while (!buffer.EndOfFile) {
        const std::string line(buffer.ReadLine());
        lines.emplace_back(line, buffer.BufFilePos + buffer.BufPos - 1);
    }
    buffer.CloseFile();
    EXPECT_EQ(view.Messages(), std::vector<std::string>{"Error Reading Block from File " + dir / "in" +
                                                        ": Input/output error."});
    ASSERT_EQ(files.Calls(FileOp::Read), 2);
    // What was read before the failure is used, as if the file ended there.
    const auto failed = std::find_if(files.Log().begin(), files.Log().end(),
                                     [](const FaultyFileSystem::Call& call) { return call.failed; });
    ASSERT_NE(failed, files.Log().end());
    // The cut is taken from the logged offset of the failed read, not worked out from kReadSize.
    // The model then reads a file that really ends there, and both the lines and the positions
    // after them must agree.
    const std::int64_t cut = failed->offset;
    ASSERT_GT(cut, 0);
    WriteFile(dir / "cut", input.substr(0, static_cast<std::size_t>(cut)));
    EXPECT_TRUE(lines == ModelLines(dir / "cut", FileContent::Text));
}

TEST(FileBufferTextMode, ReadLineGivesWhatReadingOneBlockAtATimeGivesForFilesAndStreams) {
    std::mt19937 random(41);
    TempDir dir;
    // The fixed inputs put an edge at a block's end: a block that is one single run of line ends,
    // and a CR as the last byte with its LF in the next block. The random ones run over several
    // reads, and the fixed seed makes them the same each time.
    std::vector<std::string> inputs = {"", "\r", "x", std::string(BlockSize, '\n') + "x",
                                       std::string(BlockSize - 1, 'a') + "\r\nb"};
    for (int round = 0; round < 6; ++round) {
        inputs.push_back(RandomLines(random, 1 + random() % (3 * kReadSize)));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        WriteFile(dir / "in", inputs[i]);
        for (const FileContent content : {FileContent::Text, FileContent::Raw}) {
            int fills = 0;
            const Lines expected = ModelLines(dir / "in", content, &fills);
            for (const bool stream : {false, true}) {
                SCOPED_TRACE("input " + std::to_string(i) +
                             (content == FileContent::Raw ? ", raw" : ", text") +
                             (stream ? ", as a stream" : ", as a file"));
                // Declared before the buffer, so it is destroyed after it and the stream's other
                // end stays in place while the buffer reads.
                std::optional<StreamFeeder> pipe;
                if (stream) {
                    pipe.emplace(inputs[i], static_cast<std::uint32_t>(i));
                }
                RecordingView view;
                PosixFileSystem files;
                TFileBuffer buffer(view, files);
                buffer.SetMode(FileAccess::Read, content);
                buffer.OpenFile(stream ? pipe->ReadPath() : dir / "in");
                Lines lines;
                while (!buffer.EndOfFile) {
                    const std::string line(buffer.ReadLine());
                    lines.emplace_back(line, buffer.BufFilePos + buffer.BufPos - 1);
                }
                buffer.CloseFile();
                // The sizes are compared first because the check below says only that the lists
                // differ.
                EXPECT_EQ(lines.size(), expected.size());
                EXPECT_TRUE(lines == expected);
                EXPECT_EQ(view.Count("process"), fills);  // a message turn per block, as before
                EXPECT_TRUE(view.Messages().empty());
            }
        }
    }
}

TEST(FileBufferCloseFailure, ReportsAndReleasesTheFile) {
    TempDir dir;
    RecordingView view;
    FaultyFileSystem files;
    files.FailNth(FileOp::Close, 1);
    TFileBuffer output(view, files);
    output.SetMode(FileAccess::Write, FileContent::Raw);
    output.OpenFile(dir / "a");
    output.WriteData("first");
    // "first" is still in the buffer here: CloseFile writes it and then the close itself fails.
    // That is why the file is complete while HadFailure is true and HadWriteFailure false.
    output.CloseFile();
    EXPECT_EQ(view.Messages(),
              std::vector<std::string>{"Error Closing file. " + dir / "a" + ": Input/output error."});
    EXPECT_FALSE(output.IsOpen);
    EXPECT_TRUE(output.HadFailure());
    EXPECT_FALSE(output.HadWriteFailure());
    output.OpenFile(dir / "b");
    ASSERT_TRUE(output.IsOpen);
    output.WriteData("second");
    output.CloseFile();
    EXPECT_EQ(ReadFile(dir / "a"), "first");
    EXPECT_EQ(ReadFile(dir / "b"), "second");
}

// What one run of WriteInPieces left behind. `writes` and `blocks` include the write that failed,
// as both come from the calls tried.
struct WriteOutcome {
    std::string file;
    std::vector<std::string> messages;
    int writes = 0;
    // The bytes of every block write tried, in order.
    std::vector<std::size_t> blocks;
};

WriteOutcome WriteInPieces(const TempDir& dir, const std::string& data, bool writeBehind, int failNth) {
    // Write mode does not open an existing name, so the file of the previous run in this directory
    // has to go first.
    std::remove((dir / "out").c_str());
    RecordingView view;
    FaultyFileSystem files;
    files.FailNth(FileOp::Write, failNth);
    TFileBuffer output(view, files);
    output.SetMode(FileAccess::Write, FileContent::Raw);
    output.WriteBehind = writeBehind;
    output.OpenFile(dir / "out");
    // Seeded with failNth, so the two runs compared for one failure cut the data into the same
    // pieces and therefore the same blocks.
    std::mt19937 random(static_cast<std::uint32_t>(failNth));
    for (std::size_t at = 0; at < data.size();) {
        // Pieces are 0 to 255 bytes long. An empty one leaves `at` where it is, and the loop
        // simply draws again.
        const std::size_t piece = std::min<std::size_t>(data.size() - at, random() % 256);
        output.WriteData(std::string_view(data).substr(at, piece));
        at += piece;
    }
    output.CloseFile();
    std::vector<std::size_t> blocks;
    for (const FaultyFileSystem::Call& call : files.Log()) {
        if (call.op == FileOp::Write) {
            blocks.push_back(call.bytes);
        }
    }
    return {ReadFile(dir / "out"), view.Messages(), files.Calls(FileOp::Write), blocks};
}

TEST(FileBufferWriteBehind, WritesTheSameFileAndFailsTheSameWayAsWritingAtOnce) {
    // The blocks written at once before the helper starts, then six and a half more, with a write
    // failing at the first blocks, around the start of the helper and at every block behind it (0:
    // none). Writing behind may report a failure later, but the file, the one message and the writes
    // tried must be the same.
    const int atOnce = static_cast<int>(TFileBuffer::kBytesBeforeWriteBehind / kFirstWriteBlockSize);
    const std::string data =
        RandomBytes(TFileBuffer::kBytesBeforeWriteBehind + 6 * kWriteBlockSize + kWriteBlockSize / 2, 17);
    // The first MiB takes one block more than atOnce (its blocks are a little short, so a last small one
    // ends it), then six full blocks and the half.
    const int blocksInAll = atOnce + 8;
    std::vector<int> failures = {0, 1, 2};
    // The last value is one more than the number of blocks, so that failure is never reached and
    // the run must end like the one with 0.
    for (int n = atOnce - 1; n <= blocksInAll + 1; ++n) {
        failures.push_back(n);
    }
    for (const int failNth : failures) {
        SCOPED_TRACE(failNth);
        const TempDir dir;
        const WriteOutcome plain = WriteInPieces(dir, data, false, failNth);
        const WriteOutcome behind = WriteInPieces(dir, data, true, failNth);
        EXPECT_EQ(behind.file.size(), plain.file.size());
        EXPECT_TRUE(behind.file == plain.file);
        EXPECT_EQ(behind.messages, plain.messages);
        // Equal counts mean that writing behind also tries nothing after the failed block, even
        // though WriteData may learn of the failure later.
        EXPECT_EQ(behind.writes, plain.writes);
        // What is kept is the data up to the failed block: the blocks before it, each a little short
        // of its limit (TFileBuffer::BlockLimit) because a piece that does not fit starts the next block.
        EXPECT_TRUE(data.compare(0, behind.file.size(), behind.file) == 0);
        if (plain.messages.empty()) {
            EXPECT_TRUE(failNth == 0 || failNth > blocksInAll);
            EXPECT_EQ(behind.file.size(), data.size());
            EXPECT_TRUE(behind.messages.empty());
        } else {
            // Adds up the blocks before the failed one. For failNth 1 the loop does not run and
            // the file must be empty; for 3 it adds blocks 0 and 1.
            std::size_t kept = 0;
            for (std::size_t b = 0; b + 1 < static_cast<std::size_t>(failNth); ++b) {
                // The limit depends on how much of the file stands before the block, so it is
                // asked for anew at each block's start.
                const std::size_t limit = TFileBuffer::BlockLimit(static_cast<std::int64_t>(kept));
                EXPECT_LE(plain.blocks[b], limit);
                // A block is written when the next piece does not fit, and a piece has at most 255
                // bytes. With 200 bytes of room left, a piece of 255 sends the block out 200
                // short, so the gap stays below 255.
                EXPECT_GE(plain.blocks[b] + 255, limit);
                kept += plain.blocks[b];
            }
            EXPECT_EQ(behind.file.size(), kept);
            EXPECT_EQ(behind.messages, std::vector<std::string>{"Error Writing Block to File " + dir / "out" +
                                                                ": No space left on device."});
        }
    }
}

}  // namespace
}  // namespace quenbrix::test
