// Inputs whose reads never run dry (character devices such as /dev/zero report a size of 0 but hand out
// bytes for ever) must be read only as far as their size goes, or the run never ends.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "io/file_buffer.h"
#include "recording_view.h"

namespace quenbrix::test {
namespace {

// One endless file: every read fills the whole request with nine "z" and a line end, over and over,
// wherever it starts; its size is whatever the test says. After kGiveUp reads it runs dry, so that a
// reader that ignores the size fails the test instead of hanging it.
class EndlessFileSystem final : public FileSystem {
public:
    static constexpr int kGiveUp = 100;
    explicit EndlessFileSystem(std::int64_t size) : m_size(size) {}
    int reads = 0;

    int OpenForRead(const std::string&) override { return 3; }
    int OpenForWrite(const std::string&) override { return -1; }
    ssize_t ReadAt(int, void* buffer, std::size_t count, std::int64_t) override {
        if (++reads > kGiveUp) {
            return 0;
        }
        char* bytes = static_cast<char*>(buffer);
        for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = i % 10 == 9 ? '\n' : 'z';
        }
        return static_cast<ssize_t>(count);
    }
    bool IsStream(int) override { return false; }
    ssize_t Read(int, void*, std::size_t) override { return -1; }
    ssize_t Write(int, const void*, std::size_t) override { return -1; }
    bool Close(int) override { return true; }
    std::int64_t Size(int) override { return m_size; }
    EntryKind Lookup(const std::string&, bool) override { return EntryKind::Other; }
    bool Remove(const std::string&) override { return false; }
    std::optional<FileId> Identify(const std::string&, bool) override { return std::nullopt; }

private:
    std::int64_t m_size;
};

TEST(FileBuffer, ReadsNoFurtherThanTheSizeTheFileReports) {
    struct Case {
        std::int64_t size;
        std::vector<std::string> lines;
        int reads;
    };
    // A fill with nothing left by the size reads nothing at all.
    const std::vector<Case> cases = {
        {0, {""}, 0},
        // One read of the 25 bytes: the first block is cut back to its last line end at byte 20, the
        // second holds the rest.
        {25, {"zzzzzzzzz", "zzzzzzzzz", "zzzzz", ""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        RecordingView view;
        EndlessFileSystem files(c.size);
        TFileBuffer input(view, files);
        input.OpenFile("endless");
        std::vector<std::string> lines;
        while (!input.EndOfFile) {
            lines.emplace_back(input.ReadLine());
        }
        input.CloseFile();
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(files.reads, c.reads);
        EXPECT_EQ(input.BufFilePos + input.BufPos - 1, c.size);
        EXPECT_TRUE(view.Messages().empty());
    }
}

}  // namespace
}  // namespace quenbrix::test
