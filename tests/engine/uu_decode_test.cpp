#include "run/uu_decode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "decode_fixture.h"
#include "fake_clock.h"
#include "faulty_file_system.h"
#include "formats/uu/uu_line_rules.h"
#include "forwarding_file_system.h"
#include "recording_view.h"
#include "silent_view.h"
#include "statistics_block.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

TEST(UUDecode, WritesEveryMemberAndReportsTheRunThroughTheView) {
    DecodeFixture f;
    const std::string a = RandomBytes(1000, 1);
    const std::string b = RandomBytes(77, 2);
    f.Decode("From: someone\nSubject: two files\n\nHere they are.\n\n" + EncodeMember("a.txt", a) +
             "\n-- \nsignature\n" + EncodeMember("b.bin", b));
    EXPECT_EQ(f.Outputs(), (std::map<std::string, std::string>{{"a.txt", a}, {"b.bin", b}}));
    EXPECT_EQ(f.view.StatusLines(), EmptyStatisticsLines());
    EXPECT_TRUE(f.view.Messages().empty());
    EXPECT_EQ(f.view.Only("status: "), (std::vector<std::string>{"Decoding: a.txt", "Decoding: b.bin"}));
    EXPECT_EQ(f.view.Only("written: "),
              (std::vector<std::string>{f.dir / "a.txt" + ", 1000 bytes", f.dir / "b.bin" + ", 77 bytes"}));
    EXPECT_TRUE(f.view.Notices().empty());
    EXPECT_EQ(f.view.calls.back(), "restore");
}

// The finish line is formatted from the time the run ended; only a run that ends in the second it
// began may show the start's text again. A clock whose time of day moves on between the two readings,
// by a second or by a day, catches a finish line that repeats the start.
TEST(UUDecode, TheFinishTimeIsTheTimeOfDayTheRunEnded) {
    struct MovingClock final : Clock {
        std::vector<std::tm> times;
        std::size_t next = 0;
        std::int64_t MonotonicNanos() override { return 0; }
        std::tm LocalTimeOfDay() override { return times[std::min(next++, times.size() - 1)]; }
    };
    std::tm start{};
    start.tm_hour = 23;
    start.tm_min = 59;
    start.tm_sec = 59;
    std::tm nextSecond = start;
    nextSecond.tm_min = 0;
    nextSecond.tm_hour = 0;
    nextSecond.tm_sec = 0;
    std::tm nextDay = start;
    nextDay.tm_mday = start.tm_mday + 1;
    const std::vector<std::pair<std::tm, std::string>> cases = {{start, "Finish Time: 23:59:59"},
                                                                {nextSecond, "Finish Time: 00:00:00"},
                                                                {nextDay, "Finish Time: 23:59:59"}};
    for (const auto& [finish, expected] : cases) {
        TempDir dir;
        WriteFile(dir / "in.uue", EncodeMember("a.bin", "a"));
        MovingClock clock;
        clock.times = {start, finish};
        RecordingView view;
        PosixFileSystem files;
        UUDecode(dir / "in.uue", std::nullopt, DecodeEnv{view, clock, files});
        const std::vector<std::string> lines = view.StatusLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Start Time: 23:59:59");
        EXPECT_EQ(lines[1], expected);
        EXPECT_EQ(clock.next, 2u);
    }
}

// An input and the files its run must write, without a message.
struct OutputCase {
    const char* name;
    std::string input;
    std::map<std::string, std::string> outputs;
};

void ExpectOutputs(const std::vector<OutputCase>& cases) {
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeFixture f;
        f.Decode(c.input);
        EXPECT_EQ(f.Outputs(), c.outputs);
        EXPECT_TRUE(f.view.Messages().empty());
        EXPECT_EQ(f.view.StatusLines(), EmptyStatisticsLines());
    }
}

TEST(UUDecode, FollowsTheMemberMarkersAndSkippedBlocks) {
    const std::string x = RandomBytes(90, 3);  // two full data lines
    const std::string body = EncodeMember("x", x);
    // The two data lines of that member, for building variants by hand.
    const std::size_t first = body.find('\n') + 1;
    const std::size_t second = body.find('\n', first) + 1;
    const std::size_t after = body.find('\n', second) + 1;
    const std::string line1 = body.substr(first, second - first);
    const std::string line2 = body.substr(second, after - second);
    const std::string half1 = x.substr(0, 45);
    const std::string half2 = x.substr(45);
    const std::string capitals = "BEGIN AGAIN";
    const DataLine capitalsData = ParseDataLine(capitals);
    const std::string capitalsBytes(DecodeLine(capitalsData.payload, capitalsData.count).view());

    ExpectOutputs({
        {"a begin closes an open member",
         "begin 644 a\n" + line1 + "begin 644 b\n" + line2 + "end\n",
         {{"a.uud", half1}, {"b.uud", half2}}},
        {"the end of input closes a member", "begin 644 a\n" + line1 + line2, {{"a.uud", x}}},
        {"data outside members is ignored",
         line1 + "begin 644 a\n" + line2 + "end\n" + line1,
         {{"a.uud", half2}}},
        {"only a bare end closes",
         "begin 644 a\n" + line1 + "end \nEnd\n" + line2 + "end\n" + line1,
         {{"a.uud", x}}},
        {"END up to BEGIN is skipped; the BEGIN line is data",
         "begin 644 a\n" + line1 + "END OF PART 1\n" + line1 + capitals + "\n" + line2 + "end\n",
         {{"a.uud", half1 + capitalsBytes + half2}}},
        {"a begin line ends a skipped block", "END\nbegin 644 a\n" + line1 + "end\n", {{"a.uud", half1}}},
        {"an end line acts inside a skipped block",
         "begin 644 a\n" + line1 + "END\nend\nBEGIN\n" + line2,
         {{"a.uud", half1}}},
        {"section headers are passed over",
         "begin 644 a\n" + line1 + "section 2 of 2\n" + line2 + "end\n",
         {{"a.uud", x}}},
        {"CR LF line ends",
         "begin 644 a\r\n" + line1.substr(0, line1.size() - 1) + "\r\nend\r\n",
         {{"a.uud", half1}}},
    });
}

TEST(UUDecode, Base64MembersFollowTheirOwnLineRules) {
    const std::string line =
        EncodeMember("x", "UU!").substr(std::string("begin 644 x\n").size(), 6);  // "#554A\n"
    ExpectOutputs({
        {"==== closes the member", "begin-base64 644 a\nZm9v\n====\nZm9v\n", {{"a.uud", "foo"}}},
        {"the end of input closes it", "begin-base64 644 a\nZm9v\nYmFy\n", {{"a.uud", "foobar"}}},
        {"a begin line closes it",
         "begin-base64 644 a\nZm9v\nbegin 644 b\n" + line + "end\n",
         {{"a.uud", "foo"}, {"b.uud", "UU!"}}},
        {"a begin-base64 line closes a UU member and a base64 one",
         "begin 644 a\n" + line + "begin-base64 644 b\nZm9v\nbegin-base64 644 c\nYmFy\n====\n",
         {{"a.uud", "UU!"}, {"b.uud", "foo"}, {"c.uud", "bar"}}},
        {"END does not skip and lower case is data",
         "begin-base64 644 a\nENDx\nZm9v\nBEGI\n====\n",
         {{"a.uud",
           "\x10\xd0\xf1"
           "foo"
           "\x04\x41\x88"}}},
        // The data is one stream: its groups of four run on across lines.
        {"end is a line of data, not a marker",
         "begin-base64 644 a\nZm9v\nend\nYmFy\n====\n",
         {{"a.uud", "foozwX\x98\\"}}},
        {"groups run across lines", "begin-base64 644 a\nZm9\nvYm\nFy\n====\n", {{"a.uud", "foobar"}}},
        {"padding ends a group and the decoding goes on",
         "begin-base64 644 a\nYQ==Yg==\nZg\n==\nZm9v\n====\n",
         {{"a.uud", "abffoo"}}},
        {"blanks are not data, a line with a stranger is passed over",
         "begin-base64 644 a\n  Zm9v\t\nZm9v!\n-- \nYm Fy\n ==== \nYmFy\n",
         {{"a.uud", "foobar"}}},
        {"after ==== the UU rules hold again",
         "begin-base64 644 a\nZm9v\n====\n" + line + "begin 644 b\n" + line + "====\nend\n",
         {{"a.uud", "foo"}, {"b.uud", "UU!" + std::string(DecodeLine("===", 29).view())}}},
    });
}

// A line of any length is read whole, however the blocks of the line rules cut it; the lines passed over
// because they are not base64 are counted in a notice, as the data may be damaged.
TEST(UUDecode, Base64LinesOfAnyLengthAreReadWholeAndLinesPassedOverAreCounted) {
    const std::string payload = RandomBytes(100000, 42);
    DecodeFixture f;
    f.Decode("Subject: long lines\n\n" + Base64Member("w0.bin", payload, 0) +
             "begin-base64 644 cut.bin\nZm9v\n-- cut here --\nYm!Fy\nYmFy\n====\n");
    EXPECT_TRUE(f.Outputs().at("w0.bin") == payload);
    EXPECT_EQ(f.Outputs().at("cut.bin"), "foobar");
    EXPECT_EQ(f.view.Notices(),
              std::vector<std::string>{
                  "Member cut.bin: 2 lines that are not base64 were passed over; it may be damaged."});
    EXPECT_TRUE(f.view.Messages().empty());
}

TEST(UUDecode, ABase64MemberIsNamedAskedAboutAndReportedLikeAUuMember) {
    DecodeFixture f;
    WriteFile(f.dir / "longfile.txt", "old");
    f.view.saveAnswers = {std::nullopt};
    // The refused member's lines (one of them would start a skipped block under UU rules) must not
    // reach the next member.
    f.Decode(
        "begin-base64 644 longfilename.txt\nENDE\nZm9v\n====\nbegin-base64 600 "
        "C:\\DIR\\PIC.GIF\nYmFy\n====\n");
    EXPECT_EQ(f.Outputs(),
              (std::map<std::string, std::string>{{"longfile.txt", "old"}, {"C__DIR_P.GIF", "bar"}}));
    EXPECT_EQ(f.view.Only("ask: "),
              std::vector<std::string>{" | *.txt|All Files | *.* => " + f.dir / "longfile.txt"});
    EXPECT_EQ(f.view.Only("status: "),
              (std::vector<std::string>{"Skipping: longfile.txt", "Decoding: C__DIR_P.GIF"}));
}

// The counts of the result and the notices, which come after the statistics and before the restore.
TEST(UUDecode, ReportsTheMembersItMetAndWhichOfThemHadNoEndLine) {
    const auto unended = [](const std::string& name) { return EncodeMemberWithoutEnd(name, "some data"); };
    struct Case {
        const char* name;
        std::string input;
        bool existingA;  // a.uud exists, and the save question is refused
        int begun;
        int ended;
        int skipped;
        std::vector<std::string> unended;
    };
    const std::vector<Case> cases = {
        {"no member", "From: someone\n\njust prose\nend\n", false, 0, 0, 0, {}},
        {"two whole members", EncodeMember("a", "x") + EncodeMember("b", "y"), false, 2, 2, 0, {}},
        {"closed by the next begin line", unended("a") + EncodeMember("b", "y"), false, 2, 1, 0, {"a.uud"}},
        {"closed by the end of the input", EncodeMember("b", "y") + unended("a"), false, 2, 1, 0, {"a.uud"}},
        {"skipped members were not written", unended("a") + unended("a"), true, 2, 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeFixture f;
        if (c.existingA) {
            WriteFile(f.dir / "a.uud", "old");
            f.view.saveAnswers = {std::nullopt, std::nullopt};
        }
        f.Decode(c.input);
        EXPECT_EQ(f.view.unexpectedQuestions, 0);
        EXPECT_TRUE(f.result.inputRead);
        EXPECT_EQ(f.result.membersBegun, c.begun);
        EXPECT_EQ(f.result.membersEnded, c.ended);
        EXPECT_EQ(f.result.membersSkipped, c.skipped);
        EXPECT_EQ(f.result.unended, c.unended);
        std::vector<std::string> end = {"line: Decode Time Elapsed: "};
        if (c.begun == 0) {
            end.push_back("notice: No member found in " + f.dir / "in.uue" + ".");
        }
        for (const std::string& name : c.unended) {
            end.push_back("notice: Member " + name + " has no end line; it may be incomplete.");
        }
        end.push_back("restore");
        // A member cut off by the end of the input is closed after the statistics, with the calls
        // that brings (a block written, the member reported written).
        std::vector<std::string> calls;
        for (const std::string& call : f.view.calls) {
            if (call.starts_with("line: ") || call.starts_with("notice: ") || call == "restore") {
                calls.push_back(call);
            }
        }
        ASSERT_GE(calls.size(), end.size());
        EXPECT_EQ(
            std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(end.size()), calls.end()),
            end);
    }
    DecodeFixture missing;
    missing.Run(missing.dir / "missing.uue");
    EXPECT_FALSE(missing.result.inputRead);
    EXPECT_TRUE(missing.view.Notices().empty());
}

TEST(UUDecode, AsksBeforeReplacingAnExistingFile) {
    const std::string data = RandomBytes(200, 4);
    const std::string input = EncodeMember("PICTURE.ZIP", data);

    {
        SCOPED_TRACE("another name");
        DecodeFixture f;
        WriteFile(f.dir / "PICTURE.ZIP", "old");
        f.view.saveAnswers = {f.dir / "NEW.ZIP"};
        f.Decode(input);
        EXPECT_EQ(f.view.Only("ask: "),
                  std::vector<std::string>{" | *.ZIP|All Files | *.* => " + f.dir / "PICTURE.ZIP"});
        EXPECT_EQ(ReadFile(f.dir / "PICTURE.ZIP"), "old");
        EXPECT_EQ(ReadFile(f.dir / "NEW.ZIP"), data);
        EXPECT_EQ(f.view.Only("status: "), std::vector<std::string>{"Decoding: NEW.ZIP"});
    }
    {
        SCOPED_TRACE("the same name replaces the file");
        DecodeFixture f;
        WriteFile(f.dir / "PICTURE.ZIP", "old");
        f.view.saveAnswers = {f.dir / "PICTURE.ZIP"};
        f.Decode(input);
        EXPECT_EQ(ReadFile(f.dir / "PICTURE.ZIP"), data);
    }
    {
        SCOPED_TRACE("a refusal skips the member and keeps the file");
        DecodeFixture f;
        WriteFile(f.dir / "PICTURE.ZIP", "old");
        f.view.saveAnswers = {std::nullopt};
        f.Decode(input + EncodeMember("next.bin", data));
        EXPECT_EQ(f.Outputs(),
                  (std::map<std::string, std::string>{{"PICTURE.ZIP", "old"}, {"next.bin", data}}));
        EXPECT_EQ(f.view.Only("status: "),
                  (std::vector<std::string>{"Skipping: PICTURE.ZIP", "Decoding: next.bin"}));
        EXPECT_TRUE(f.view.Messages().empty());
    }
    {
        SCOPED_TRACE("a dangling link counts as existing and stays");
        DecodeFixture f;
        ASSERT_EQ(::symlink((f.dir / "nowhere").c_str(), (f.dir / "PICTURE.ZIP").c_str()), 0);
        f.view.saveAnswers = {std::nullopt};
        f.Decode(input);
        EXPECT_FALSE(Exists(f.dir / "nowhere"));
        EXPECT_EQ(f.view.Only("ask: ").size(), 1u);
    }
    {
        SCOPED_TRACE("a chosen name that cannot be removed skips the member, and the run goes on");
        DecodeFixture f;
        WriteFile(f.dir / "PICTURE.ZIP", "old");
        ASSERT_EQ(::mkdir((f.dir / "taken").c_str(), 0755), 0);
        f.view.saveAnswers = {f.dir / "taken"};
        f.Decode(input + EncodeMember("later.bin", data));
        EXPECT_EQ(f.view.Messages(),
                  std::vector<std::string>{"Error: Output File already exists and could not be deleted. " +
                                           f.dir / "taken" + ": Is a directory."});
        EXPECT_EQ(f.view.Only("status: "),
                  (std::vector<std::string>{"Skipping: taken", "Decoding: later.bin"}));
        EXPECT_EQ(f.Outputs(), (std::map<std::string, std::string>{
                                   {"PICTURE.ZIP", "old"}, {"later.bin", data}, {"taken", ""}}));
        EXPECT_EQ(f.result.membersSkipped, 1);
        EXPECT_EQ(f.view.StatusLines(), EmptyStatisticsLines());
    }
}

// Another program that writes a file at `path` just before the run's `nth` create of that path, as if
// it wrote there at that very moment (after the run had cleared the name, for a later create).
class RacingFileSystem final : public ForwardingFileSystem {
public:
    RacingFileSystem(std::string path, int nth) : m_path(std::move(path)), m_nth(nth) {}
    int OpenForWrite(const std::string& path) override {
        if (path == m_path && ++m_creates == m_nth) {
            WriteFile(path, "the other program's file");
        }
        return ForwardingFileSystem::OpenForWrite(path);
    }

private:
    std::string m_path;
    int m_nth;
    int m_creates = 0;
};

TEST(UUDecode, ANameTakenBetweenCheckAndCreateIsAnExistingFileAndNeverTruncated) {
    const std::string racer = "the other program's file";
    struct Case {
        const char* name;
        bool existsBefore;  // x.bin exists before the run, so the user is asked first
        int raceAt;         // which create of x.bin the other program comes before
        ExistingOutput existing;
        std::vector<std::optional<std::string>> answers;  // "X" stands for the path of x.bin
        std::map<std::string, std::string> outputs;
    };
    const std::vector<Case> cases = {
        {"asked and refused", false, 1, ExistingOutput::Ask, {std::nullopt}, {{"x.bin", racer}}},
        {"asked and confirmed", false, 1, ExistingOutput::Ask, {"X"}, {{"x.bin", "member"}}},
        // The first create finds the older x.bin; the race comes before the create after the clearing.
        {"asked again after a confirmed name was cleared",
         true,
         2,
         ExistingOutput::Ask,
         {"X", std::nullopt},
         {{"x.bin", racer}}},
        {"renamed", false, 1, ExistingOutput::Rename, {}, {{"x.bin", racer}, {"x~1.bin", "member"}}},
        {"skipped", false, 1, ExistingOutput::Skip, {}, {{"x.bin", racer}}},
        {"replaced", false, 1, ExistingOutput::Replace, {}, {{"x.bin", "member"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "x.bin";
        if (c.existsBefore) {
            WriteFile(path, "an older x.bin");
        }
        WriteFile(dir / "in.uue", EncodeMember("x.bin", "member"));
        RecordingView view;
        for (const auto& answer : c.answers) {
            view.saveAnswers.push_back(answer == "X" ? std::optional<std::string>(path) : answer);
        }
        FakeClock clock;
        RacingFileSystem files(path, c.raceAt);
        DecodeOptions options;
        options.existing = c.existing;
        UUDecode(dir / "in.uue", std::nullopt, DecodeEnv{view, clock, files}, options);
        std::map<std::string, std::string> outputs;
        for (const std::string& name : ListDir(dir.path())) {
            if (name != "in.uue") {
                outputs[name] = ReadFile(dir / name);
            }
        }
        EXPECT_EQ(outputs, c.outputs);
        EXPECT_EQ(view.Only("ask: ").size(), c.answers.size());
        EXPECT_EQ(view.unexpectedQuestions, 0);
        EXPECT_TRUE(view.Messages().empty());
    }
}

TEST(UUDecode, SkipKeepsEveryTakenNameWithoutAQuestionAndNamesIt) {
    DecodeFixture f;
    f.options.existing = ExistingOutput::Skip;
    WriteFile(f.dir / "a.bin", "old");
    ASSERT_EQ(::mkdir((f.dir / "b.bin").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((f.dir / "nowhere").c_str(), (f.dir / "c.bin").c_str()), 0);
    f.Decode(EncodeMember("a.bin", "new a") + EncodeMember("b.bin", "new b") +
             EncodeMember("c.bin", "new c") + EncodeMember("d.bin", "new d"));
    EXPECT_EQ(f.view.Only("ask: ").size(), 0u);
    EXPECT_EQ(f.view.unexpectedQuestions, 0);
    EXPECT_EQ(ReadFile(f.dir / "a.bin"), "old");
    EXPECT_TRUE(ListDir(f.dir / "b.bin").empty());
    EXPECT_FALSE(Exists(f.dir / "nowhere"));
    EXPECT_EQ(ReadFile(f.dir / "d.bin"), "new d");
    EXPECT_EQ(f.result.membersSkipped, 3);
    EXPECT_EQ(f.view.Only("notice: "),
              (std::vector<std::string>{KeptEntryMessage(f.dir / "a.bin"), KeptEntryMessage(f.dir / "b.bin"),
                                        KeptEntryMessage(f.dir / "c.bin")}));
    EXPECT_EQ(f.view.Only("status: "), (std::vector<std::string>{"Skipping: a.bin", "Skipping: b.bin",
                                                                 "Skipping: c.bin", "Decoding: d.bin"}));
    EXPECT_EQ(f.view.StatusLines(), EmptyStatisticsLines());
}

// A taken name under each policy that decides without a question: the status bar, the count of
// skipped members, the message, and the next member decoded in every case.
TEST(UUDecode, ATakenNameIsSkippedRenamedOrReplacedAndTheRunGoesOn) {
    struct Case {
        const char* name;
        ExistingOutput existing;
        bool directory;  // a directory stands at x.bin, else a file
        std::string status;
        int skipped;
        bool message;  // the entry could not be removed
        std::map<std::string, std::string> outputs;
    };
    const std::vector<Case> cases = {
        {"skip", ExistingOutput::Skip, false, "Skipping: x.bin", 1, false, {{"x.bin", "old"}}},
        {"skip a directory", ExistingOutput::Skip, true, "Skipping: x.bin", 1, false, {{"x.bin", ""}}},
        {"rename",
         ExistingOutput::Rename,
         false,
         "Decoding: x~1.bin",
         0,
         false,
         {{"x.bin", "old"}, {"x~1.bin", "member"}}},
        {"replace", ExistingOutput::Replace, false, "Decoding: x.bin", 0, false, {{"x.bin", "member"}}},
        {"replace a directory", ExistingOutput::Replace, true, "Skipping: x.bin", 1, true, {{"x.bin", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeFixture f;
        if (c.directory) {
            ASSERT_EQ(::mkdir((f.dir / "x.bin").c_str(), 0755), 0);
        } else {
            WriteFile(f.dir / "x.bin", "old");
        }
        f.options.existing = c.existing;
        f.Decode(EncodeMember("x.bin", "member") + EncodeMember("y.bin", "next"));
        std::map<std::string, std::string> outputs = c.outputs;
        outputs["y.bin"] = "next";
        EXPECT_EQ(f.Outputs(), outputs);
        EXPECT_EQ(f.view.Only("status: "), (std::vector<std::string>{c.status, "Decoding: y.bin"}));
        EXPECT_EQ(f.result.membersSkipped, c.skipped);
        EXPECT_TRUE(f.view.Only("ask: ").empty());
        EXPECT_EQ(
            f.view.Messages(),
            c.message
                ? std::vector<std::string>{"Error: Output File already exists and could not be deleted. " +
                                           f.dir / "x.bin" + ": Is a directory."}
                : std::vector<std::string>{});
    }
}

// Renaming must not try every numbered name from "~1" up again for each member of a name met before,
// which made 10000 members of one name take minutes: each member costs the create of the taken name and
// the one of its number, in one run and in the next run of the same batch.
TEST(UUDecode, RenamingNumbersOnFromTheLastNumberTheBatchUsed) {
    TempDir dir;
    std::string input;
    for (int i = 0; i < 40; ++i) {
        input += EncodeMember("x.bin", "member " + std::to_string(i));
    }
    WriteFile(dir / "one.uue", input);
    WriteFile(dir / "two.uue", input);
    WriteFile(dir / "x.bin", "old");
    RecordingView view;
    FakeClock clock;
    FaultyFileSystem files;
    DecodeBatch batch;
    DecodeOptions options;
    options.existing = ExistingOutput::Rename;
    for (const char* name : {"one.uue", "two.uue"}) {
        UUDecode(dir / name, std::nullopt, DecodeEnv{view, clock, files, &batch}, options);
    }
    EXPECT_EQ(files.Calls(FileOp::OpenWrite), 2 * 80);
    EXPECT_EQ(ListDir(dir.path()).size(), 2u + 1u + 80u);
    EXPECT_EQ(ReadFile(dir / "x~1.bin"), "member 0");
    EXPECT_EQ(ReadFile(dir / "x~80.bin"), "member 39");
    EXPECT_TRUE(view.Messages().empty());
}

// A member named after an input (its own, or another file of the batch), under whatever name reaches
// that file, must never replace it: the input would be lost, or never decoded.
TEST(UUDecode, NoMemberReplacesAnInputWhateverNameReachesIt) {
    enum class Entry { Input, HardLink, SymbolicLink, BatchInput };
    struct Case {
        const char* name;
        ExistingOutput existing;
        std::string member;   // the member's name, which is also its file name
        Entry at;             // what stands at that name
        std::string message;  // "D/" stands for the directory
        std::string notice;
        std::map<std::string, std::string> outputs;  // besides the input and other.uue
    };
    const std::string kept = "Error: Output File already exists and could not be deleted. ";
    const std::vector<Case> cases = {
        {"its own input, replace",
         ExistingOutput::Replace,
         "in.uue",
         Entry::Input,
         kept + "D/in.uue: it is the input D/in.uue.",
         "",
         {}},
        {"its own input, confirmed",
         ExistingOutput::Ask,
         "in.uue",
         Entry::Input,
         kept + "D/in.uue: it is the input D/in.uue.",
         "",
         {}},
        {"its own input, skip",
         ExistingOutput::Skip,
         "in.uue",
         Entry::Input,
         "",
         "Skipped: D/in.uue is the input D/in.uue and was kept",
         {}},
        {"its own input, rename",
         ExistingOutput::Rename,
         "in.uue",
         Entry::Input,
         "",
         "",
         {{"in~1.uue", "member"}}},
        {"a hard link to the input",
         ExistingOutput::Replace,
         "x.bin",
         Entry::HardLink,
         kept + "D/x.bin: it is the input D/in.uue.",
         "",
         {{"x.bin", "LINK"}}},
        {"another file of the batch",
         ExistingOutput::Replace,
         "other.uue",
         Entry::BatchInput,
         kept + "D/other.uue: it is the input D/other.uue.",
         "",
         {}},
        // Replacing removes a link itself, never what it points at: the input stays.
        {"a symbolic link to the input",
         ExistingOutput::Replace,
         "x.bin",
         Entry::SymbolicLink,
         "",
         "",
         {{"x.bin", "member"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeFixture f;
        const auto inDir = [&f](std::string text) {
            for (std::size_t at = text.find("D/"); at != std::string::npos; at = text.find("D/", at)) {
                text.replace(at, 2, f.dir.path());
                at += f.dir.path().size();
            }
            return text;
        };
        const std::string input = EncodeMember(c.member, "member");
        WriteFile(f.dir / "in.uue", input);
        WriteFile(f.dir / "other.uue", "another input");
        const std::string entry = f.dir / c.member;
        if (c.at == Entry::HardLink) {
            ASSERT_EQ(::link((f.dir / "in.uue").c_str(), entry.c_str()), 0);
        } else if (c.at == Entry::SymbolicLink) {
            ASSERT_EQ(::symlink("in.uue", entry.c_str()), 0);
        }
        DecodeBatch batch;
        batch.AddInput(f.dir / "other.uue");
        f.options.existing = c.existing;
        f.view.saveAnswers = {entry};
        f.result =
            UUDecode(f.dir / "in.uue", std::nullopt, DecodeEnv{f.view, f.clock, f.files, &batch}, f.options);
        EXPECT_EQ(ReadFile(f.dir / "in.uue"), input);
        EXPECT_EQ(ReadFile(f.dir / "other.uue"), "another input");
        std::map<std::string, std::string> outputs = f.Outputs();
        outputs.erase("other.uue");
        std::map<std::string, std::string> expected = c.outputs;
        if (expected.count("x.bin") > 0 && expected["x.bin"] == "LINK") {
            expected["x.bin"] = input;
        }
        EXPECT_EQ(outputs, expected);
        EXPECT_EQ(f.view.Messages(), c.message.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{inDir(c.message)});
        EXPECT_EQ(f.view.Notices(),
                  c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{inDir(c.notice)});
        EXPECT_EQ(f.result.membersSkipped, c.outputs.empty() || c.at == Entry::HardLink ? 1 : 0);
    }
}

// A stop asked for in the window: the member being written is not whole, so it goes; the rest of the
// input is not read; the statistics still close the run, and the caller learns that it was stopped.
TEST(UUDecode, AStopRemovesTheMemberBeingWrittenAndEndsTheRunWithItsStatistics) {
    const std::string prose = "Subject: two files\n\n" + std::string(20000, 'x') + "\n";
    const std::string a = RandomBytes(200000, 41);
    const std::string input = prose + EncodeMember("a.bin", a) + EncodeMember("b.bin", "second");
    struct Case {
        const char* name;
        int stopAt;                        // which of the run's questions is answered yes
        bool aTaken;                       // a.bin exists before, so that its member is skipped
        std::vector<std::string> notices;  // "D/" stands for the directory
        std::map<std::string, std::string> outputs;
    };
    const std::vector<Case> cases = {
        {"in the member being written", 20, false, {"D/a.bin was removed: it is incomplete."}, {}},
        {"before any member", 1, false, {}, {}},
        {"in a member skipped", 20, true, {"Skipped: D/a.bin exists and was kept"}, {{"a.bin", "old"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeFixture f;
        if (c.aTaken) {
            WriteFile(f.dir / "a.bin", "old");
        }
        f.options.existing = ExistingOutput::Skip;
        f.view.stopAt = c.stopAt;
        f.Decode(input);
        EXPECT_TRUE(f.result.stopped);
        EXPECT_EQ(f.view.stopQuestions, c.stopAt);
        EXPECT_EQ(f.Outputs(), c.outputs);
        std::vector<std::string> notices;
        for (std::string notice : c.notices) {
            notices.push_back(notice.replace(notice.find("D/"), 2, f.dir.path()));
        }
        EXPECT_EQ(f.view.Notices(), notices);
        EXPECT_EQ(f.result.membersRemoved, c.notices.size() == 1 && !c.aTaken ? 1 : 0);
        EXPECT_TRUE(f.view.Only("written: ").empty());
        EXPECT_EQ(f.view.StatusLines(), EmptyStatisticsLines());
        EXPECT_EQ(f.view.calls.back(), "restore");
        EXPECT_LT(f.view.GaugePosition(), static_cast<std::int64_t>(input.size()));
    }
    // Never asked to stop, the same input decodes whole.
    DecodeFixture whole;
    whole.Decode(input);
    EXPECT_FALSE(whole.result.stopped);
    EXPECT_GT(whole.view.stopQuestions, 40);
    EXPECT_EQ(whole.Outputs(), (std::map<std::string, std::string>{{"a.bin", a}, {"b.bin", "second"}}));
}

TEST(UUDecode, ReportsAMissingOrUnreadableInputAndStillAppendsTheStatistics) {
    struct Case {
        const char* name;
        std::string path;
        bool failOpen;
        std::string message;
    };
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "adir").c_str(), 0755), 0);
    WriteFile(dir / "real.uue", "begin 644 x\nend\n");
    const std::vector<Case> cases = {
        {"missing", dir / "missing.uue", false, "File: " + dir / "missing.uue" + " not Found."},
        {"directory", dir / "adir", false, "File: " + dir / "adir" + " not Found."},
        {"cannot be opened", dir / "real.uue", true,
         "Error Preparing " + dir / "real.uue" + " for Read. Permission denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeFixture f;
        f.files.FailNth(FileOp::OpenRead, c.failOpen ? 1 : 0);
        f.Run(c.path);
        EXPECT_EQ(f.view.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(f.view.StatusLines(), EmptyStatisticsLines());
        EXPECT_FALSE(Exists(dir / "x.uud"));
    }
}

// A view whose user takes time: the fake clock moves while a message is shown or a question is asked.
// The calls are recorded; the save questions are answered from `record.saveAnswers`.
struct SlowUserView final : public DecodeView {
    SlowUserView(FakeClock& clock, std::int64_t messageNanos, std::int64_t questionNanos)
        : m_clock(clock), m_messageNanos(messageNanos), m_questionNanos(questionNanos) {}
    RecordingView record;
    void AppendStatusLine(std::string_view line) override { record.AppendStatusLine(line); }
    void SetStatusText(std::string_view text) override { record.SetStatusText(text); }
    void SetGaugeMaximum(std::int64_t maximum) override { record.SetGaugeMaximum(maximum); }
    std::int64_t GaugeMaximum() const override { return record.GaugeMaximum(); }
    void SetGaugePosition(std::int64_t position) override { record.SetGaugePosition(position); }
    void SetElapsedTime(std::int64_t nanos) override { record.SetElapsedTime(nanos); }
    void SetRemainingTime(std::int64_t nanos) override { record.SetRemainingTime(nanos); }
    void SetBytesRead(std::int64_t bytes) override { record.SetBytesRead(bytes); }
    std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) override {
        m_clock.now += m_questionNanos;
        return record.AskSaveName(filter, proposal);
    }
    void ShowMessage(std::string_view text) override {
        m_clock.now += m_messageNanos;
        record.ShowMessage(text);
    }
    void ShowNotice(std::string_view text) override { record.ShowNotice(text); }
    void MemberWritten(std::string_view path, std::int64_t bytes) override {
        record.MemberWritten(path, bytes);
    }
    void ProcessMessages() override { record.ProcessMessages(); }
    void RestoreIfMinimised() override { record.RestoreIfMinimised(); }

private:
    FakeClock& m_clock;
    const std::int64_t m_messageNanos;
    const std::int64_t m_questionNanos;
};

TEST(UUDecode, TheElapsedTimeOfAFailedRunIsTheTimeTheMessageWasShown) {
    FakeClock clock;
    SlowUserView view(clock, 2'345'000'000, 0);  // 2.345 s
    PosixFileSystem files;
    UUDecode("/nonexistent/in.uue", std::nullopt, DecodeEnv{view, clock, files});
    const std::vector<std::string> lines = view.record.StatusLines();
    const std::vector<std::string> expected = {
        "Start Time: 12:34:56", "Finish Time: 12:34:56", "Application Elapsed: ", " Seconds      2",
        " MilliSeconds 345",    "  Read Time Elapsed: ", " Write Time Elapsed: ", "Decode Time Elapsed: ",
    };
    EXPECT_EQ(lines, expected);
}

TEST(UUDecode, WritesIntoTheOutputDirectorySettingAsAPrefix) {
    DecodeFixture f;
    TempDir out;
    const std::string data = RandomBytes(50, 5);
    f.Decode(EncodeMember("m.dat", data), out.path());
    EXPECT_EQ(ReadFile(out / "m.dat"), data);
    EXPECT_TRUE(f.Outputs().empty());

    // "default" in lower case is a directory name, not the marker.
    DecodeFixture g;
    ASSERT_EQ(::mkdir((g.dir / "default").c_str(), 0755), 0);
    WriteFile(g.dir / "in.uue", EncodeMember("m.dat", data));
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(g.dir.path().c_str()), 0);
    g.Run(g.dir / "in.uue", "default/");
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(ReadFile(g.dir / "default/m.dat"), data);
}

TEST(UUDecode, AMissingOutputDirectoryFailsEachMemberAndTheRunGoesOn) {
    DecodeFixture f;
    const std::string missing = f.dir / "no/such/";
    f.Decode(EncodeMember("a.bin", "aaa") + EncodeMember("b.bin", "bbb"), missing);
    EXPECT_EQ(f.view.Messages(),
              (std::vector<std::string>{
                  "Error Preparing " + missing + "a.bin for Write. No such file or directory.",
                  "Error Preparing " + missing + "b.bin for Write. No such file or directory."}));
    EXPECT_EQ(f.view.StatusLines(), EmptyStatisticsLines());
}

TEST(UUDecode, HostileMemberNamesStayInsideTheDestination) {
    const std::vector<std::string> names = {"../../x",     "/etc/passwd",
                                            "~/x",         "C:\\DIR\\FILE.TXT",
                                            "/dev/stdout", std::string("a\0b", 3),
                                            "\x01\x7f",    ".",
                                            "..",          "",
                                            "-rf",         std::string(300, 'L') + ".txt"};
    DecodeFixture f;
    TempDir dest;
    std::string input;
    for (const std::string& name : names) {
        input += EncodeMember(name, "payload of " + name);
    }
    f.view.saveAnswers = {std::nullopt};  // "." and ".." both become "_."
    f.Decode(input, dest.path());
    EXPECT_EQ(ListDir(f.dir.path()), std::vector<std::string>{"in.uue"});
    // The 300-character name is cut with its begin line at 255 characters, so its dot is lost.
    const std::vector<std::string> expected = {"C__DIR_F.TXT", "LLLLLLLL.uud", "_.",           "_._x",
                                               "_.uud",        "__.uud",       "_dev_std.uud", "_etc_pas.uud",
                                               "_rf.uud",      "a_b.uud",      "~_x.uud"};
    EXPECT_EQ(ListDir(dest.path()), expected);
    EXPECT_EQ(ReadFile(dest / "_._x"), "payload of ../../x");
    EXPECT_EQ(ReadFile(dest / "_."), "payload of .");
    EXPECT_EQ(f.view.Only("ask: ").size(), 1u);
    EXPECT_EQ(f.view.unexpectedQuestions, 0);
}

TEST(UUDecode, AMemberCutByAFullDiskIsNamedAndRemovedAndTheNextOneIsWrittenWhereTheSpaceAllows) {
    // A disk with room for 50000 bytes: each big member meets its end, is named in the message with
    // the reason and removed (giving its space back), so no partial file passes for a finished one.
    DecodeFixture f;
    const std::string big = RandomBytes(3 * 32768, 6);
    const std::string small = RandomBytes(100, 7);
    f.files.LimitSpace(50000);
    f.Decode(EncodeMember("big.bin", big) + EncodeMember("small.bin", small) + EncodeMember("big2.bin", big));
    EXPECT_EQ(f.Outputs(), (std::map<std::string, std::string>{{"small.bin", small}}));
    EXPECT_EQ(f.view.Messages(),
              (std::vector<std::string>{
                  "Error Writing Block to File " + f.dir / "big.bin" + ": No space left on device.",
                  "Error Writing Block to File " + f.dir / "big2.bin" + ": No space left on device."}));
    EXPECT_EQ(f.view.Notices(),
              (std::vector<std::string>{f.dir / "big.bin" + " was removed: it is incomplete.",
                                        f.dir / "big2.bin" + " was removed: it is incomplete."}));
    EXPECT_EQ(f.view.Only("written: "), std::vector<std::string>{f.dir / "small.bin" + ", 100 bytes"});
    EXPECT_EQ(f.result.membersRemoved, 2);
    EXPECT_TRUE(f.result.unended.empty());
}

TEST(UUDecode, AFailedCloseReleasesTheMemberSoTheNextOneOpens) {
    DecodeFixture f;
    f.files.FailNth(FileOp::Close, 1);
    f.Decode(EncodeMember("a.bin", "first") + EncodeMember("b.bin", "second"));
    EXPECT_EQ(f.view.Messages(),
              std::vector<std::string>{"Error Closing file. " + f.dir / "a.bin" + ": Input/output error."});
    EXPECT_EQ(ReadFile(f.dir / "a.bin"), "first");
    EXPECT_EQ(ReadFile(f.dir / "b.bin"), "second");
}

TEST(UUDecode, ProgressAdvancesInFiftyStepsAndEndsFull) {
    DecodeFixture f;
    f.clock.tick = 1'000'000;  // 1 ms per clock reading
    const std::string input = EncodeMember("p.bin", RandomBytes(45 * 400, 8));
    f.Decode(input);
    const std::int64_t size = static_cast<std::int64_t>(input.size());
    EXPECT_EQ(f.view.Only("max: "), std::vector<std::string>{std::to_string(size)});
    std::vector<std::int64_t> positions;
    for (const std::string& p : f.view.Only("pos: ")) {
        positions.push_back(std::stoll(p));
    }
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), size);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // One update per step (the first position past each threshold) plus the final one.
    EXPECT_GE(positions.size(), 50u);
    EXPECT_LE(positions.size(), 52u);
    EXPECT_EQ(f.view.Only("remaining: ").back(), "00:00:00");
    EXPECT_EQ(f.view.GaugePosition(), size);
}

// The calls of a run as a view that wants no progress steps would hold them: a step's own calls (the
// gauge position and the two times, the message turn after them) left out, the fixture's directory
// shown as "DIR" so that two fixtures' runs compare.
std::vector<std::string> CallsButSteps(const DecodeFixture& f) {
    std::vector<std::string> calls;
    for (std::string call : f.view.calls) {
        if (call.starts_with("pos: ") || call.starts_with("elapsed: ") || call.starts_with("remaining: ") ||
            call == "process") {
            continue;
        }
        for (std::size_t at; (at = call.find(f.dir.path())) != std::string::npos;) {
            call.replace(at, f.dir.path().size(), "DIR");
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

TEST(UUDecode, AViewThatWantsNoProgressStepsGetsEverythingElseAndTheSameEnd) {
    // Inputs of several blocks whose members are read by every kind of reader (the UU lines, the
    // base64 stream, a mail's parts and its text). Without the steps the view must still hear every
    // status line, status text and file written, in the same order, and end on the full gauge; the
    // message turns of the block reads and writes stay. A step left in would cost two clock readings
    // and cut the readers' runs of whole lines short.
    std::string attachment = Base64Member("-", RandomBytes(30000, 41), 76);
    attachment = attachment.substr(attachment.find('\n') + 1);
    attachment.resize(attachment.rfind("===="));
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"plain", EncodeMember("a.bin", RandomBytes(50000, 42)) + "prose between\n" +
                      Base64Member("b.bin", RandomBytes(20000, 43), 76) + EncodeMemberWithoutEnd("c", "cut")},
        {"mail",
         "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
         "Content-Type: text/plain\n\n" +
             EncodeMember("d.bin", RandomBytes(20000, 44)) +
             "--b\nContent-Type: application/octet-stream; name=e.bin\n"
             "Content-Transfer-Encoding: base64\n\n" +
             attachment + "--b--\n"},
    };
    for (const auto& [what, input] : inputs) {
        SCOPED_TRACE(what);
        DecodeFixture steps;
        steps.Decode(input);
        DecodeFixture none;
        none.view.wantsSteps = false;
        none.Decode(input);
        EXPECT_EQ(none.Outputs(), steps.Outputs());
        EXPECT_EQ(CallsButSteps(none), CallsButSteps(steps));
        const std::string size = std::to_string(input.size());
        // Every step asks once whether to stop, after its turn.
        ASSERT_GE(steps.view.stopQuestions, 5);
        EXPECT_EQ(none.view.stopQuestions, 0);
        EXPECT_EQ(none.view.Only("pos: "), (std::vector<std::string>{"0", size}));
        EXPECT_EQ(none.view.Only("remaining: "), std::vector<std::string>{"00:00:00"});
        EXPECT_EQ(none.view.Only("elapsed: ").size(), 1u);
        // The steps' turns are gone, the blocks' turns are not.
        EXPECT_EQ(none.view.Count("process"), steps.view.Count("process") - steps.view.stopQuestions);
    }
}

// The real file system on a clock that moves only inside its calls: every block read, every block
// written and every lookup takes a time of its own, and the calls are counted.
class TimedDisk final : public ForwardingFileSystem {
public:
    explicit TimedDisk(FakeClock& clock) : m_clock(clock) {}
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
        ++reads;
        m_clock.now += kReadNanos;
        return ForwardingFileSystem::ReadAt(fd, buffer, count, offset);
    }
    ssize_t Write(int fd, const void* buffer, std::size_t count) override {
        ++writes;
        m_clock.now += kWriteNanos;
        return ForwardingFileSystem::Write(fd, buffer, count);
    }
    EntryKind Lookup(const std::string& path, bool followLinks) override {
        ++lookups;
        m_clock.now += kLookupNanos;
        return ForwardingFileSystem::Lookup(path, followLinks);
    }
    static constexpr std::int64_t kReadNanos = 3'000'000;
    static constexpr std::int64_t kWriteNanos = 5'000'000;
    static constexpr std::int64_t kLookupNanos = 11'000'000;
    int reads = 0;
    int writes = 0;
    int lookups = 0;

private:
    FakeClock& m_clock;
};

// The statistics lines that Status_Time gives for `nanos`.
std::vector<std::string> Breakdown(std::int64_t nanos) {
    RecordingView view;
    Status_Time(view, nanos);
    return view.StatusLines();
}

TEST(UUDecode, ReadAndWriteTimesAreTheBlockReadsAndWritesAndTheDecodeTimeIsTheRestButTheUsersAnswers) {
    // Two members of several blocks each, in an input of several reads; the first member's name is
    // taken and the user takes 7 s to confirm another one. The run's own lookups (of the input, of the
    // free numbered name the question offers and of the confirmed name) stand for its own work: the only time
    // that is neither reading, nor writing, nor the user's. A block read or write timed as decoding, or the
    // user's answer counted as any of the three, makes a sum wrong.
    TempDir dir;
    WriteFile(dir / "in.uue", EncodeMember("a.bin", RandomBytes(600000, 30)) +
                                  GnuUuencode("b.bin", RandomBytes(1000000, 31), true));
    WriteFile(dir / "a.bin", "taken");
    FakeClock clock;
    SlowUserView view(clock, 0, 7'000'000'000);
    view.record.saveAnswers = {dir / "c.bin"};
    TimedDisk files(clock);
    UUDecode(dir / "in.uue", std::nullopt, DecodeEnv{view, clock, files});
    EXPECT_EQ(ReadFile(dir / "c.bin"), RandomBytes(600000, 30));
    EXPECT_EQ(ReadFile(dir / "b.bin"), RandomBytes(1000000, 31));
    ASSERT_GE(files.reads, 3);
    ASSERT_GE(files.writes, 6);
    ASSERT_EQ(files.lookups, 3);

    const std::int64_t read = files.reads * TimedDisk::kReadNanos;
    const std::int64_t write = files.writes * TimedDisk::kWriteNanos;
    const std::int64_t decode = files.lookups * TimedDisk::kLookupNanos;
    std::vector<std::string> expected = {"Start Time: 12:34:56", "Finish Time: 12:34:56"};
    const auto add = [&expected](const std::string& label, std::int64_t nanos) {
        expected.push_back(label);
        for (const std::string& line : Breakdown(nanos)) {
            expected.push_back(line);
        }
    };
    add("Application Elapsed: ", 7'000'000'000 + read + write + decode);
    add("  Read Time Elapsed: ", read);
    add(" Write Time Elapsed: ", write);
    add("Decode Time Elapsed: ", decode);
    EXPECT_EQ(view.record.StatusLines(), expected);
}

TEST(UUDecode, TheClockIsReadPerBlockAndProgressStepNeverPerLine) {
    // About 6800 data lines in ten input blocks; a reading per line would come to thousands.
    DecodeFixture f;
    const std::string input = EncodeMember("p.bin", RandomBytes(300000, 32));
    f.Decode(input);
    EXPECT_EQ(ReadFile(f.dir / "p.bin"), RandomBytes(300000, 32));
    const auto lines = std::count(input.begin(), input.end(), '\n');
    EXPECT_LT(f.clock.readings, lines / 20);
}

TEST(UUDecode, ASmallInputTurnsTheMessageLoopAfterEveryLine) {
    DecodeFixture f;
    f.Decode("a\nb\nc\nd\n");  // 8 bytes: a step of 0
    // Four lines and the final empty one, each followed by a turn, plus one turn per block read.
    EXPECT_EQ(f.view.Count("process"), 5 + 2);
    EXPECT_EQ(f.view.Only("pos: ").back(), "8");
}

TEST(UUDecode, AnEmptyInputShowsNothingLeft) {
    DecodeFixture f;
    f.Decode("");
    EXPECT_EQ(f.view.Only("max: "), std::vector<std::string>{"0"});
    EXPECT_EQ(f.view.Only("remaining: "), std::vector<std::string>{"00:00:00"});
    EXPECT_EQ(f.view.StatusLines(), EmptyStatisticsLines());
}

TEST(UUDecode, InputsBeyond2GiBDecodeWithCorrectProgress) {
    // A sparse input: 2.5 GiB of NUL bytes without a line end, then one member.
    DecodeFixture f;
    const std::string path = f.dir / "in.uue";
    const std::string data = RandomBytes(1000, 9);
    const std::string member = "\n" + EncodeMember("far.bin", data);
    const off_t hole = off_t{5} << 29;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, member.data(), member.size(), hole), static_cast<ssize_t>(member.size()));
        ::close(fd);
    }
    f.Run(path);
    EXPECT_EQ(ReadFile(f.dir / "far.bin"), data);
    const std::int64_t size = hole + static_cast<std::int64_t>(member.size());
    EXPECT_EQ(f.view.Only("max: "), std::vector<std::string>{std::to_string(size)});
    EXPECT_EQ(f.view.Only("pos: ").back(), std::to_string(size));
    EXPECT_GE(f.view.Only("pos: ").size(), 50u);
}

TEST(FormatHMS, ShowsWholeSecondsWithTwoDigitFields) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "00:00:00"},
        {999'000'000, "00:00:00"},
        {5'370'000'000, "00:00:05"},
        {(3600 + 2 * 60 + 3) * 1'000'000'000LL, "01:02:03"},
        {10 * 3600 * 1'000'000'000LL, "10:00:00"},
        {100 * 3600 * 1'000'000'000LL, "100:00:00"},
        {std::numeric_limits<std::int64_t>::max(), "2562047:47:16"},
        {-5, "00:00:00"},
    };
    for (const auto& [nanos, text] : cases) {
        EXPECT_EQ(FormatHMS(nanos), text) << nanos;
    }
}

TEST(StatusTime, AppendsOneLinePerNonZeroComponent) {
    struct Case {
        std::int64_t nanos;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {(2 * 60 + 5) * 1'000'000'000LL + 370'000'000,
         {" Minutes      2", " Seconds      5", " MilliSeconds 370"}},
        {500'000'000, {" MilliSeconds 500"}},
        {3600 * 1'000'000'000LL, {" Hours        1"}},
        {999'999, {}},  // below a millisecond
    };
    for (const Case& c : cases) {
        RecordingView view;
        Status_Time(view, c.nanos);
        EXPECT_EQ(view.StatusLines(), c.lines) << c.nanos;
    }
}

TEST(UpdateProgress, EstimatesTheRemainingTimeFromTheRateSoFar) {
    RecordingView view;
    view.SetGaugeMaximum(1000);
    UpdateProgress(view, 250, 10'000'000'000);  // a quarter in 10 s: 30 s to go
    EXPECT_EQ(view.Only("elapsed: "), std::vector<std::string>{"00:00:10"});
    EXPECT_EQ(view.Only("remaining: "), std::vector<std::string>{"00:00:30"});
    EXPECT_EQ(view.GaugePosition(), 250);
    view.calls.clear();
    UpdateProgress(view, 1001, 10'000'000'000);  // beyond the maximum: nothing changes
    EXPECT_TRUE(view.calls.empty());
}

TEST(GaugePercent, RoundsDown) {
    EXPECT_EQ(GaugePercent(0, 0), 0);
    EXPECT_EQ(GaugePercent(29, 100), 29);
    EXPECT_EQ(GaugePercent(999, 1000), 99);
    EXPECT_EQ(GaugePercent(1000, 1000), 100);
    EXPECT_EQ(GaugePercent(int64_t{3} << 40, int64_t{4} << 40), 75);
    EXPECT_EQ(GaugePercent(INT64_MAX - 1, INT64_MAX), 99);
}

}  // namespace
}  // namespace quenbrix::test
