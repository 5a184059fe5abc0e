// Every call of the four guarded file operations (open, block read, block write, close) made to fail in
// turn, over one small input of three members: each failure is shown exactly once, the run goes on to
// its statistics, no descriptor is left open, the members come out as the failure allows (whole,
// missing, or a clean prefix), and the view is told of exactly the members written without a failure.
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
#include "recording_view.h"
#include "run/uu_decode.h"
#include "statistics_block.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

using Outputs = std::map<std::string, std::string>;

// Three members: the first and the third need two output blocks each, the second is written whole by
// its close; together they make an input of four blocks.
const Outputs& Members() {
    static const Outputs members = {
        {"one.bin", RandomBytes(40000, 11)},
        {"two.bin", RandomBytes(100, 12)},
        {"three.bin", RandomBytes(33000, 13)},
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
    EXPECT_EQ(CallsOf(log, FileOp::Read).size(),
              4u);  // four blocks (the fill that finds the end reads nothing)
    EXPECT_EQ(CallsOf(log, FileOp::Write).size(), 5u);  // two, one and two blocks
    EXPECT_EQ(CallsOf(log, FileOp::Close).size(), 4u);  // three members and the input
}

TEST(FaultInjection, AFailedInputOpenIsShownOnceAndNothingIsWritten) {
    FaultRun run;
    run.files.FailNth(FileOp::OpenRead, 1);
    EXPECT_TRUE(run.Decode(ThreeMemberInput()).empty());
    EXPECT_EQ(run.view.Messages(),
              std::vector<std::string>{"Error Preparing " + run.dir / "in.uue" + " for Read."});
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
        EXPECT_EQ(run.view.Messages(), std::vector<std::string>{"Error Preparing " + run.dir / "out/" +
                                                                NameOf(opens[n - 1].path) + " for Write."});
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
        EXPECT_EQ(run.view.Messages(), std::vector<std::string>{"Error Reading Block from File"});
        EXPECT_EQ(run.files.Calls(FileOp::Read), static_cast<int>(n));  // nothing is read after it
        EXPECT_EQ(run.view.Only("pos: ").back(), std::to_string(input.size()));
        EXPECT_EQ(run.Written(), cut.Written());
        run.ExpectRanToItsEnd();
    }
}

TEST(FaultInjection, AFailedBlockWriteLeavesACleanPrefixAndNothingMoreIsWrittenToThatFile) {
    const std::vector<FaultyFileSystem::Call> writes = CallsOf(CleanCalls(), FileOp::Write);
    for (std::size_t n = 1; n <= writes.size(); ++n) {
        SCOPED_TRACE("block write " + std::to_string(n));
        const std::string failed = NameOf(writes[n - 1].path);
        std::size_t kept = 0;  // what the blocks before the failing one put into that file
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (NameOf(writes[i].path) == failed) {
                kept += writes[i].bytes;
            }
        }
        Outputs expected = Members();
        expected[failed].resize(kept);

        FaultRun run;
        run.files.FailNth(FileOp::Write, static_cast<int>(n));
        EXPECT_EQ(run.Decode(ThreeMemberInput()), expected);
        EXPECT_EQ(run.view.Messages(), std::vector<std::string>{"Error Writing Block to File"});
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
        EXPECT_EQ(run.view.Messages(), std::vector<std::string>{"Error Closing file."});
        EXPECT_EQ(run.files.Calls(FileOp::OpenWrite), 3);
        run.ExpectWrittenAllBut({NameOf(closes[n - 1].path)});  // the input's close fails none
        run.ExpectRanToItsEnd();
    }
}

TEST(FaultInjection, AFullDiskCostsEachMemberItCutsOneMessageAndLeavesCleanPrefixes) {
    const std::vector<FaultyFileSystem::Call> writes = CallsOf(CleanCalls(), FileOp::Write);
    std::int64_t total = 0;
    for (const FaultyFileSystem::Call& write : writes) {
        total += static_cast<std::int64_t>(write.bytes);
    }
    for (const std::int64_t space : {std::int64_t{0}, std::int64_t{1000}, std::int64_t{BlockSize},
                                     std::int64_t{40000 + 50}, total - 1, total}) {
        SCOPED_TRACE("space for " + std::to_string(space) + " of " + std::to_string(total) + " bytes");
        // The disk fills in the order of the block writes; a member that meets it keeps what fitted.
        Outputs expected = Members();
        std::set<std::string> cut;
        std::int64_t left = space;
        std::map<std::string, std::size_t> stored;
        for (const FaultyFileSystem::Call& write : writes) {
            const std::string name = NameOf(write.path);
            if (cut.count(name) > 0) {
                continue;
            }
            const auto fits = static_cast<std::size_t>(std::min<std::int64_t>(left, write.bytes));
            stored[name] += fits;
            left -= static_cast<std::int64_t>(fits);
            if (fits < write.bytes) {
                cut.insert(name);
            }
        }
        for (auto& [name, bytes] : expected) {
            bytes.resize(stored[name]);
        }

        FaultRun run;
        run.files.LimitSpace(space);
        EXPECT_EQ(run.Decode(ThreeMemberInput()), expected);
        EXPECT_EQ(run.view.Messages(), std::vector<std::string>(cut.size(), "Error Writing Block to File"));
        run.ExpectWrittenAllBut(cut);
        run.ExpectRanToItsEnd();
    }
}

}  // namespace
}  // namespace quenbrix::test
