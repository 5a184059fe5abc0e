// Inputs that are streams (pipes, FIFOs, sockets) are read to their end by sequential reads: into the
// same blocks and lines as a file of the same bytes, the bytes behind a block's last line end carried to
// the next block, and with the progress counted in bytes since there is no size to measure against.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fake_clock.h"
#include "faulty_file_system.h"
#include "io/file_buffer.h"
#include "recording_view.h"
#include "run/uu_decode.h"
#include "statistics_block.h"
#include "stream_feeder.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

struct Reading {
    std::vector<std::string> lines;
    std::vector<std::int64_t> positions;  // BufFilePos + BufPos after each
    std::vector<std::string> messages;
    bool operator==(const Reading&) const = default;
};

Reading ReadAll(const std::string& path, FileContent content, FileSystem& files, bool expectStream) {
    RecordingView view;
    TFileBuffer buffer(view, files);
    buffer.SetMode(FileAccess::Read, content);
    buffer.OpenFile(path);
    EXPECT_TRUE(buffer.IsOpen);
    EXPECT_EQ(buffer.IsStream, expectStream);
    Reading reading;
    while (buffer.IsOpen && !buffer.EndOfFile) {
        reading.lines.emplace_back(buffer.ReadLine());
        reading.positions.push_back(buffer.BufFilePos + buffer.BufPos);
    }
    buffer.CloseFile();
    reading.messages = view.Messages();
    return reading;
}

TEST(StreamInput, APipeGivesTheLinesAndPositionsAFileOfTheSameBytesGives) {
    std::mt19937 random(21);
    TempDir dir;
    PosixFileSystem files;
    std::vector<std::string> inputs = {"", "x", "abc\r\ndef\r\n", std::string(BlockSize - 1, 'a') + "\r\nb",
                                       std::string(3 * BlockSize + 7, 'z')};
    for (int round = 0; round < 12; ++round) {
        inputs.push_back(RandomLines(random, 1 + random() % (4 * BlockSize)));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (const FileContent content : {FileContent::Text, FileContent::Raw}) {
            SCOPED_TRACE("input " + std::to_string(i) + (content == FileContent::Raw ? ", raw" : ", text"));
            WriteFile(dir / "file", inputs[i]);
            const Reading fromFile = ReadAll(dir / "file", content, files, false);
            StreamFeeder pipe(inputs[i], static_cast<std::uint32_t>(i));
            EXPECT_TRUE(ReadAll(pipe.ReadPath(), content, files, true) == fromFile);
        }
    }
}

TEST(StreamInput, AFifoOpenedBeforeItsWriterCameIsWaitedFor) {
    TempDir dir;
    const std::string member = EncodeMember("late.bin", RandomBytes(5000, 22));
    StreamFeeder fifo(dir / "fifo", member, 22, ThisThread());
    RecordingView view;
    FakeClock clock;
    PosixFileSystem files;
    UUDecode(dir / "fifo", std::nullopt, DecodeEnv{view, clock, files});
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_EQ(ReadFile(dir / "late.bin"), RandomBytes(5000, 22));
}

TEST(StreamInput, ProgressCountsBytesReadEveryStepAndTheMessageLoopDoesNotTurnPerLine) {
    for (const std::size_t payload : {20, 200000}) {
        const std::string input = "Subject: piped\n\n" + EncodeMember("p.bin", RandomBytes(payload, 23));
        SCOPED_TRACE(input.size());
        TempDir dir;
        RecordingView view;
        FakeClock clock(1'000'000);
        PosixFileSystem files;
        StreamFeeder pipe(input, 23);
        UUDecode(pipe.ReadPath(), dir.path(), DecodeEnv{view, clock, files});
        EXPECT_EQ(ReadFile(dir / "p.bin"), RandomBytes(payload, 23));
        EXPECT_TRUE(view.Messages().empty());
        // No size, so no gauge maximum, position or remaining time: the bytes read, from 0 to all.
        EXPECT_TRUE(view.Only("max: ").empty());
        EXPECT_TRUE(view.Only("pos: ").empty());
        EXPECT_TRUE(view.Only("remaining: ").empty());
        std::vector<std::int64_t> bytes;
        for (const std::string& b : view.Only("bytes: ")) {
            bytes.push_back(std::stoll(b));
        }
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.front(), 0);
        EXPECT_EQ(bytes.back(), static_cast<std::int64_t>(input.size()));
        EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end()));
        // One update each time another 64 KiB have been read.
        EXPECT_EQ(bytes.size(), 2 + input.size() / kUnknownSizeProgressStep);
        if (payload == 20) {
            // A file this small would turn the loop after every line; a stream turns it only for the
            // two block reads and the one block written.
            EXPECT_EQ(view.Count("process"), 3);
        }
    }
}

TEST(StreamInput, AFailedReadEndsTheStreamWithOneMessage) {
    TempDir dir;
    RecordingView view;
    FakeClock clock;
    FaultyFileSystem files;
    files.FailNth(FileOp::Read, 1);
    StreamFeeder pipe(EncodeMember("cut.bin", RandomBytes(100000, 24)), 24);
    UUDecode(pipe.ReadPath(), dir.path(), DecodeEnv{view, clock, files});
    // As for a file, the block whose read failed is dropped and reading ends there.
    EXPECT_EQ(view.Messages(), std::vector<std::string>{"Error Reading Block from File " + pipe.ReadPath() +
                                                        ": Input/output error."});
    EXPECT_EQ(files.Calls(FileOp::Read), 1);
    EXPECT_EQ(view.StatusLines(), EmptyStatisticsLines());
    EXPECT_TRUE(ListDir(dir.path()).empty());
}

// Writes `bytes` to the socket `client` (nothing when it is -1) in pieces of 1000, as a peer on a
// network would, then closes it.
void SendAndClose(int client, const std::string& bytes) {
    for (std::size_t at = 0; client >= 0 && at < bytes.size();) {
        const ssize_t put =
            ::write(client, bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at));
        if (put <= 0) {
            break;
        }
        at += static_cast<std::size_t>(put);
    }
    ::close(client);
}

TEST(StreamInput, ASocketNamedAsAnInputIsConnectedToAndReadToItsEnd) {
    TempDir dir;
    const std::string path = dir / "sock";
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    const std::string member = EncodeMember("net.bin", RandomBytes(70000, 25));
    std::thread serve([server, &member] { SendAndClose(::accept(server, nullptr, nullptr), member); });
    RecordingView view;
    FakeClock clock;
    PosixFileSystem files;
    UUDecode(path, std::nullopt, DecodeEnv{view, clock, files});
    serve.join();
    ::close(server);
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_EQ(ReadFile(dir / "net.bin"), RandomBytes(70000, 25));
}

TEST(StreamInput, ASocketNamedAsOneOfThisProcesssDescriptorsIsReadThroughThatDescriptor) {
    const std::string member = EncodeMember("fd.bin", RandomBytes(70000, 26));
    for (const std::string& form : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                    "/proc/" + std::to_string(::getpid()) + "/fd/"}) {
        SCOPED_TRACE(form);
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        std::thread serve([&member, end = ends[1]] { SendAndClose(end, member); });
        TempDir dir;
        RecordingView view;
        FakeClock clock;
        PosixFileSystem files;
        UUDecode(form + std::to_string(ends[0]), dir.path(), DecodeEnv{view, clock, files});
        serve.join();
        ::close(ends[0]);
        EXPECT_TRUE(view.Messages().empty());
        EXPECT_EQ(ReadFile(dir / "fd.bin"), RandomBytes(70000, 26));
    }
}

}  // namespace
}  // namespace quenbrix::test
