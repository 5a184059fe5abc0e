// Every call of the four guarded file operations (open, block read, block write, close) made to fail in
// turn, over one small input of three members: each failure is shown exactly once, naming its file and
// the reason, the run goes on to its statistics, no descriptor is left open, the members come out as the
// failure allows (whole, missing, or removed with a notice when a block of theirs was lost), and the
// view is told of exactly the members written without a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "decode_fixture.h"
#include "fake_clock.h"
#include "faulty_file_system.h"
#include "io/file_buffer.h"
#include "io/file_message.h"
#include "recording_view.h"
#include "run/uu_decode.h"
#include "statistics_block.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

using Outputs = std::map<std::string, std::string>;

// Three members: the first and the third need three output blocks each, the second is written whole by
// its close; together they make an input that takes several reads.
const Outputs& Members() {
    static const Outputs members = {
        {"one.bin", RandomBytes(2 * kFirstWriteBlockSize + 70000, 11)},
        {"two.bin", RandomBytes(100, 12)},
        {"three.bin", RandomBytes(2 * kFirstWriteBlockSize + 30000, 13)},
    };
    return members;
}

std::string ThreeMemberInput() {
    return "Subject: three files\n\n" + EncodeMember("one.bin", Members().at("one.bin")) + "-- cut --\n" +
           EncodeMember("two.bin", Members().at("two.bin")) +
           EncodeMember("three.bin", Members().at("three.bin"), "\r\n");
}

struct FaultRun : DecodeFixture {
    // Decodes `input` as dir/in.uue into dir/out/ and returns what out/ holds.
    std::map<std::string, std::string> Decode(const std::string& input) {
        ::mkdir((dir / "out").c_str(), 0755);
        DecodeFixture::Decode(input, dir / "out/");
        return Outputs(dir / "out/");
    }
    // The members the view was told were written, by file name, with their sizes.
    std::map<std::string, std::int64_t> Written() const {
        std::map<std::string, std::int64_t> written;
        for (const std::string& call : view.Only("written: ")) {
            const std::size_t comma = call.rfind(", ");
            written[call.substr(call.rfind('/') + 1, comma - call.rfind('/') - 1)] =
                std::stoll(call.substr(comma + 2));
        }
        return written;
    }
    // The view was told of every member but `failed`, each with its whole size.
    void ExpectWrittenAllBut(const std::set<std::string>& failed) const {
        std::map<std::string, std::int64_t> expected;
        for (const auto& [name, bytes] : Members()) {
            if (failed.count(name) == 0) {
                expected[name] = static_cast<std::int64_t>(bytes.size());
            }
        }
        EXPECT_EQ(Written(), expected);
    }
    // Checks that hold after every run, whatever failed.
    void ExpectRanToItsEnd() const {
        EXPECT_EQ(view.StatusLines(), EmptyStatisticsLines());
        EXPECT_EQ(view.calls.back(), "restore");
        EXPECT_EQ(files.OpenCount(), 0u);
        EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"in.uue", "out"}));
    }
};

// The guarded calls a fault-free run makes, in order.
std::vector<FaultyFileSystem::Call> CleanCalls() {
    FaultRun clean;
    EXPECT_EQ(clean.Decode(ThreeMemberInput()), Members());
    EXPECT_TRUE(clean.view.Messages().empty());
    clean.ExpectWrittenAllBut({});
    return clean.files.Log();
}

std::vector<FaultyFileSystem::Call> CallsOf(const std::vector<FaultyFileSystem::Call>& log, FileOp op) {
    std::vector<FaultyFileSystem::Call> calls;
    for (const FaultyFileSystem::Call& call : log) {
        if (call.op == op) {
            calls.push_back(call);
        }
    }
    return calls;
}

std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

TEST(FaultInjection, TheFixtureReachesEveryGuardedOperationSeveralTimes) {
    const std::vector<FaultyFileSystem::Call> log = CleanCalls();
    EXPECT_EQ(CallsOf(log, FileOp::OpenRead).size(), 1u);
    EXPECT_EQ(CallsOf(log, FileOp::OpenWrite).size(), 3u);
    EXPECT_EQ(CallsOf(log, FileOp::Read).size(), 6u);   // kReadSize at a time; none that finds nothing
    EXPECT_EQ(CallsOf(log, FileOp::Write).size(), 7u);  // three, one and three blocks
    EXPECT_EQ(CallsOf(log, FileOp::Close).size(), 4u);  // three members and the input
}

TEST(FaultInjection, AFailedInputOpenIsShownOnceAndNothingIsWritten) {
    FaultRun run;
    run.files.FailNth(FileOp::OpenRead, 1);
    EXPECT_TRUE(run.Decode(ThreeMemberInput()).empty());
    EXPECT_EQ(run.view.Messages(), std::vector<std::string>{"Error Preparing " + run.dir / "in.uue" +
                                                            " for Read. Permission denied."});
    EXPECT_EQ(run.files.Calls(FileOp::Read), 0);
    EXPECT_TRUE(run.Written().empty());
    run.ExpectRanToItsEnd();
}

TEST(FaultInjection, AFailedOutputOpenLosesOnlyThatMember) {
    const std::vector<FaultyFileSystem::Call> opens = CallsOf(CleanCalls(), FileOp::OpenWrite);
    for (std::size_t n = 1; n <= opens.size(); ++n) {
        SCOPED_TRACE("open for write " + std::to_string(n));
        FaultRun run;
        run.files.FailNth(FileOp::OpenWrite, static_cast<int>(n));
        Outputs expected = Members();
        expected.erase(NameOf(opens[n - 1].path));
        EXPECT_EQ(run.Decode(ThreeMemberInput()), expected);
        EXPECT_EQ(run.view.Messages(),
                  std::vector<std::string>{"Error Preparing " + run.dir / "out/" + NameOf(opens[n - 1].path) +
                                           " for Write. Permission denied."});
        run.ExpectWrittenAllBut({NameOf(opens[n - 1].path)});
        run.ExpectRanToItsEnd();
    }
}

TEST(FaultInjection, AFailedBlockReadEndsTheInputThereAsIfTheFileEnded) {
    const std::string input = ThreeMemberInput();
    const std::vector<FaultyFileSystem::Call> reads = CallsOf(CleanCalls(), FileOp::Read);
    for (std::size_t n = 1; n <= reads.size(); ++n) {
        SCOPED_TRACE("block read " + std::to_string(n));
        // What a clean run makes of the input cut where the failing block starts.
        FaultRun cut;
        const Outputs expected = cut.Decode(input.substr(0, static_cast<std::size_t>(reads[n - 1].offset)));
        FaultRun run;
        run.files.FailNth(FileOp::Read, static_cast<int>(n));
        EXPECT_EQ(run.Decode(input), expected);
        EXPECT_EQ(run.view.Messages(), std::vector<std::string>{FileMessage("Error Reading Block from File",
                                                                            run.dir / "in.uue", EIO)});
        EXPECT_EQ(run.files.Calls(FileOp::Read), static_cast<int>(n));  // nothing is read after it
        EXPECT_EQ(run.view.Only("pos: ").back(), std::to_string(input.size()));
        EXPECT_EQ(run.Written(), cut.Written());
        run.ExpectRanToItsEnd();
    }
}

TEST(FaultInjection, AFailedBlockWriteRemovesThatMemberAndNothingMoreIsWrittenToIt) {
    const std::vector<FaultyFileSystem::Call> writes = CallsOf(CleanCalls(), FileOp::Write);
    for (std::size_t n = 1; n <= writes.size(); ++n) {
        SCOPED_TRACE("block write " + std::to_string(n));
        const std::string failed = NameOf(writes[n - 1].path);
        Outputs expected = Members();
        expected.erase(failed);

        FaultRun run;
        run.files.FailNth(FileOp::Write, static_cast<int>(n));
        EXPECT_EQ(run.Decode(ThreeMemberInput()), expected);
        const std::string path = run.dir / "out/" + failed;
        EXPECT_EQ(run.view.Messages(),
                  std::vector<std::string>{FileMessage("Error Writing Block to File", path, ENOSPC)});
        EXPECT_EQ(run.view.Notices(), std::vector<std::string>{RemovedMessage(path)});
        const std::vector<FaultyFileSystem::Call> tried = CallsOf(run.files.Log(), FileOp::Write);
        ASSERT_GE(tried.size(), n);
        for (std::size_t i = n; i < tried.size(); ++i) {
            EXPECT_NE(NameOf(tried[i].path), failed) << "written to again after the failure";
        }
        run.ExpectWrittenAllBut({failed});
        run.ExpectRanToItsEnd();
    }
}

TEST(FaultInjection, AFailedCloseIsShownOnceAndReleasesTheFileSoTheNextMemberOpens) {
    const std::vector<FaultyFileSystem::Call> closes = CallsOf(CleanCalls(), FileOp::Close);
    for (std::size_t n = 1; n <= closes.size(); ++n) {
        SCOPED_TRACE("close " + std::to_string(n) + " of " + closes[n - 1].path);
        FaultRun run;
        run.files.FailNth(FileOp::Close, static_cast<int>(n));
        EXPECT_EQ(run.Decode(ThreeMemberInput()), Members());
        // The clean run's path of the input or a member, in this run's directory.
        const std::string name = NameOf(closes[n - 1].path);
        const std::string closed = name == "in.uue" ? run.dir / name : run.dir / "out/" + name;
        EXPECT_EQ(run.view.Messages(),
                  std::vector<std::string>{FileMessage("Error Closing file.", closed, EIO)});
        EXPECT_EQ(run.files.Calls(FileOp::OpenWrite), 3);
        run.ExpectWrittenAllBut({NameOf(closes[n - 1].path)});  // the input's close fails none
        run.ExpectRanToItsEnd();
    }
}

TEST(FaultInjection, AFullDiskCostsEachMemberItCutsOneMessageAndRemovesIt) {
    const std::vector<FaultyFileSystem::Call> writes = CallsOf(CleanCalls(), FileOp::Write);
    std::int64_t total = 0;
    for (const FaultyFileSystem::Call& write : writes) {
        total += static_cast<std::int64_t>(write.bytes);
    }
    for (const std::int64_t space : {std::int64_t{0}, std::int64_t{1000}, std::int64_t{kFirstWriteBlockSize},
                                     std::int64_t{2 * kFirstWriteBlockSize + 70000 + 50}, total - 1, total}) {
        SCOPED_TRACE("space for " + std::to_string(space) + " of " + std::to_string(total) + " bytes");
        // The disk fills in the order of the block writes; a member that meets its end is removed and
        // gives back what it took, which the next member may use.
        Outputs expected = Members();
        std::set<std::string> cut;
        std::vector<std::string> names;  // of the cut members, in the order they were cut
        std::map<std::string, std::int64_t> stored;
        std::int64_t left = space;
        for (const FaultyFileSystem::Call& write : writes) {
            const std::string name = NameOf(write.path);
            if (cut.count(name) > 0) {
                continue;  // nothing more is written to it
            }
            const auto fits = std::min<std::int64_t>(left, static_cast<std::int64_t>(write.bytes));
            left -= fits;
            stored[name] += fits;
            if (fits < static_cast<std::int64_t>(write.bytes)) {
                cut.insert(name);
                names.push_back(name);
                expected.erase(name);
                left += stored[name];
            }
        }

        FaultRun run;
        run.files.LimitSpace(space);
        EXPECT_EQ(run.Decode(ThreeMemberInput()), expected);
        std::vector<std::string> messages;
        std::vector<std::string> notices;
        for (const std::string& name : names) {
            messages.push_back(FileMessage("Error Writing Block to File", run.dir / "out/" + name, ENOSPC));
            notices.push_back(RemovedMessage(run.dir / "out/" + name));
        }
        EXPECT_EQ(run.view.Messages(), messages);
        EXPECT_EQ(run.view.Notices(), notices);
        run.ExpectWrittenAllBut(cut);
        run.ExpectRanToItsEnd();
    }
}

}  // namespace
}  // namespace quenbrix::test
