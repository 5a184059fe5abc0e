// quenbrix-cli's inputs beyond named files: "-" (standard input) as a pipe or a file, a FIFO or a
// process substitution named on the command line, and --join, which decodes the parts of a posting
// split over several files as the one text they were.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "run_cli.h"
#include "statistics_block.h"
#include "stream_feeder.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

const std::string kCli = QUENBRIX_CLI_BINARY;

// Runs `command` in `dir` under bash, standard output and error to files there; returns the status.
int RunIn(const TempDir& dir, const std::string& command) {
    return RunCommand("cd " + ShellQuote(dir.path()) + " && bash -c " + ShellQuote(command) +
                      " > stdout 2> stderr");
}

TEST(ConsoleInputs, StandardInputAFifoAndAProcessSubstitutionAreReadToTheirEnd) {
    const std::string payload = RandomBytes(150000, 31);
    struct Case {
        const char* name;
        std::string command;  // run in a directory holding in.uue (and the FIFO "fifo")
        std::string output;   // where the member must land, relative to that directory
    };
    const std::vector<Case> cases = {
        {"- from a pipe, into -o", "cat in.uue | " + kCli + " -o out -", "out/m.bin"},
        {"- from a file", kCli + " -o out - < in.uue", "out/m.bin"},
        {"- without -o writes into the current directory", "cat in.uue | " + kCli + " -", "m.bin"},
        {"a FIFO, beside it", kCli + " fifo", "m.bin"},
        {"a process substitution, into the current directory", kCli + " <(cat in.uue)", "m.bin"},
        {"/dev/stdin on a pipe", "cat in.uue | " + kCli + " /dev/stdin", "m.bin"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Every other case carries the member in base64, so that both kinds go through a stream.
        WriteFile(dir / "in.uue", "Subject: a member\n\n" + GnuUuencode("m.bin", payload, i % 2 == 1));
        ASSERT_EQ(RunCommand("mkdir " + ShellQuote(dir / "out")), 0);
        std::optional<StreamFeeder> fifo;
        if (c.command.ends_with(" fifo")) {
            fifo.emplace(dir / "fifo", ReadFile(dir / "in.uue"), 31, 0);
        }
        EXPECT_EQ(RunIn(dir, c.command), 0);
        EXPECT_EQ(ReadFile(dir / "stderr"), "");
        EXPECT_NE(ReadFile(dir / "stdout").find("Decode Time Elapsed: "), std::string::npos);
        EXPECT_TRUE(ReadFile(dir / c.output) == payload);
    }
}

// The base64 members coreutils and GNU write (base64 -w0, -w57, -w76 with CR LF, uuencode -m), from a
// file and through a pipe: each to its payload, as GNU uudecode gives it.
TEST(ConsoleInputs, Base64MembersOfEveryLineWidthDecodeToTheirPayloadAsGnuDecodesThem) {
    const std::string payload = RandomBytes(200000, 36);
    const std::string input = Base64Member("w0.bin", payload, 0) + Base64Member("w57.bin", payload, 57) +
                              Base64Member("w76.bin", payload, 76, "\r\n") +
                              GnuUuencode("m.bin", payload, true);
    const std::string gnu = GnuUudecode(Base64Member("w0.bin", payload, 0));
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "through a pipe" : "from a file");
        TempDir dir;
        WriteFile(dir / "in.uue", input);
        std::optional<StreamFeeder> pipe;
        if (stream) {
            pipe.emplace(input, 36);
        }
        const CliRun run = RunCliInMemory({"-q", "-o", dir.path(), stream ? "-" : dir / "in.uue"}, "", false,
                                          false, stream ? pipe->ReadEnd() : -1);
        EXPECT_EQ(run.status, 0) << run.err;
        for (const char* name : {"w0.bin", "w57.bin", "w76.bin", "m.bin"}) {
            EXPECT_TRUE(ReadFile(dir / name) == payload) << name;
        }
        EXPECT_TRUE(gnu == payload);
    }
}

TEST(ConsoleInputs, AStreamShowsTheBytesReadInsteadOfAPercentageAndATimeLeft) {
    TempDir out;
    const std::string input = EncodeMember("m.bin", RandomBytes(100000, 32));
    StreamFeeder pipe(input, 32);
    const CliRun run = RunCliInMemory({"-o", out.path(), "-"}, "", false, true, pipe.ReadEnd());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EmptyStatisticsText(WrittenLine(out / "m.bin", 100000)));
    EXPECT_NE(run.err.find("\r\x1b[K0 bytes  elapsed 00:00:00"), std::string::npos);
    EXPECT_NE(
        run.err.find("\r\x1b[K" + std::to_string(input.size()) + " bytes  elapsed 00:00:00  Decoding: m.bin"),
        std::string::npos);
    EXPECT_EQ(run.err.find('%'), std::string::npos);
    EXPECT_EQ(run.err.find("remaining"), std::string::npos);
    EXPECT_TRUE(ReadFile(out / "m.bin") == RandomBytes(100000, 32));
}

TEST(ConsoleInputs, StandardInputThatCannotBeReadIsReportedLikeAnyInput) {
    const CliRun run = RunCliInMemory({"-"});  // no standard input at all
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error Preparing - for Read. Bad file descriptor.\n");
    EXPECT_EQ(run.out, EmptyStatisticsText());
}

// A news posting split into three parts, one per file, as a newsreader saves it: the first holds the
// begin line, the middle one only data lines behind its headers, the last the end line and a signature.
struct SplitPosting {
    std::string payload = RandomBytes(45 * 300, 33);
    std::vector<std::string> parts;

    SplitPosting() {
        const std::string member = GnuUuencode("posting.bin", payload);
        std::vector<std::size_t> cuts = {0};
        for (const std::size_t line : {100, 200}) {
            std::size_t at = 0;
            for (std::size_t i = 0; i < line; ++i) {
                at = member.find('\n', at) + 1;
            }
            cuts.push_back(at);
        }
        cuts.push_back(member.size());
        for (std::size_t i = 0; i < 3; ++i) {
            parts.push_back("From: poster@example.org\nSubject: posting.bin [" + std::to_string(i + 1) +
                            "/3]\n\n" + member.substr(cuts[i], cuts[i + 1] - cuts[i]) +
                            (i == 2 ? "\n-- \nposter\n" : ""));
        }
    }
};

TEST(JoinedInput, ThePartsOfASplitPostingDecodeAsOneInput) {
    const SplitPosting posting;
    TempDir first;
    TempDir rest;
    WriteFile(first / "part1.uue", posting.parts[0]);
    WriteFile(rest / "part2.uue", posting.parts[1]);
    WriteFile(rest / "part3.uue", posting.parts[2]);
    const std::vector<std::string> files = {first / "part1.uue", rest / "part2.uue", rest / "part3.uue"};

    // Each on its own: the member stops with the first part's data.
    std::vector<std::string> separately = {"--separately"};
    separately.insert(separately.end(), files.begin(), files.end());
    const CliRun alone = RunCliInMemory(separately);
    EXPECT_EQ(alone.out, EmptyStatisticsText(WrittenLine(first / "posting.bin", 45 * 99)) +
                             EmptyStatisticsText() + EmptyStatisticsText());
    EXPECT_TRUE(ReadFile(first / "posting.bin") == posting.payload.substr(0, 45 * 99));
    std::remove((first / "posting.bin").c_str());

    // Joined: one run and one statistics block, the member whole, beside the first part.
    std::vector<std::string> joined = {"--join"};
    joined.insert(joined.end(), files.begin(), files.end());
    const CliRun run = RunCliInMemory(joined, "", false, true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EmptyStatisticsText(WrittenLine(first / "posting.bin", posting.payload.size())));
    EXPECT_TRUE(ReadFile(first / "posting.bin") == posting.payload);
    EXPECT_EQ(ListDir(rest.path()), (std::vector<std::string>{"part2.uue", "part3.uue"}));
    // Every part is a file, so the size is known: a percentage up to 100, a time left.
    EXPECT_NE(run.err.find("100%  elapsed 00:00:00  remaining 00:00:00  Decoding: posting.bin"),
              std::string::npos);
}

TEST(JoinedInput, StandardInputCanBeAPart) {
    const SplitPosting posting;
    TempDir dir;
    TempDir out;
    WriteFile(dir / "part1.uue", posting.parts[0]);
    WriteFile(dir / "part3.uue", posting.parts[2]);
    StreamFeeder pipe(posting.parts[1], 34);
    const CliRun run = RunCliInMemory({"--join", "-o", out.path(), dir / "part1.uue", "-", dir / "part3.uue"},
                                      "", false, false, pipe.ReadEnd());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, EmptyStatisticsText(WrittenLine(out / "posting.bin", posting.payload.size())));
    EXPECT_TRUE(ReadFile(out / "posting.bin") == posting.payload);
}

// A part that cannot be read cuts the text there: what follows it would be spliced onto the wrong
// data. The joined input ends with the part's message, and the member cut off says so.
TEST(JoinedInput, APartThatCannotBeReadEndsTheJoinedInputThereWithItsMessage) {
    const SplitPosting posting;
    struct Case {
        const char* name;
        const char* broken;  // the part that is missing, or a directory
        bool directory;
        std::string err;  // "D/" stands for the directory
        bool written;     // the member holds the first part's data
    };
    const std::string cut = "Member posting.bin has no end line; it may be incomplete.\n";
    const std::vector<Case> cases = {
        {"a missing part", "part2.uue", false, "File: D/part2.uue not Found.\n" + cut, true},
        {"a directory as a part", "part2.uue", true,
         "Error Preparing D/part2.uue for Read. Is a directory.\n" + cut, true},
        {"a missing first part", "part1.uue", false, "File: D/part1.uue not Found.\n", false},
        {"a directory as the first part", "part1.uue", true,
         "Error Preparing D/part1.uue for Read. Is a directory.\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string name = "part" + std::to_string(i + 1) + ".uue";
            if (name != c.broken) {
                WriteFile(dir / name, posting.parts[i]);
            } else if (c.directory) {
                ASSERT_EQ(RunCommand("mkdir " + ShellQuote(dir / name)), 0);
            }
        }
        const CliRun run =
            RunCliInMemory({"--join", dir / "part1.uue", dir / "part2.uue", dir / "part3.uue"});
        std::string err = c.err;
        for (std::size_t at = err.find("D/"); at != std::string::npos;
             at = err.find("D/", at + dir.path().size())) {
            err.replace(at, 2, dir.path());
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.out,
                  EmptyStatisticsText(c.written ? WrittenLine(dir / "posting.bin", 45 * 99) : std::string()));
        EXPECT_EQ(Exists(dir / "posting.bin"), c.written);
        if (c.written) {
            EXPECT_TRUE(ReadFile(dir / "posting.bin") == posting.payload.substr(0, 45 * 99));
        }
    }
}

TEST(JoinedInput, TheSameFileGivenTwiceIsAUsageError) {
    TempDir dir;
    WriteFile(dir / "part1.uue", "begin 644 x.bin\n");
    WriteFile(dir / "part2.uue", "end\n");
    ASSERT_EQ(RunCommand("ln " + ShellQuote(dir / "part2.uue") + " " + ShellQuote(dir / "hard.uue")), 0);
    const std::string one = dir / "part1.uue";
    const std::string two = dir / "part2.uue";
    struct Case {
        std::vector<std::string> files;
        std::string err;
    };
    StreamFeeder pipe("end\n", 35);
    const std::vector<Case> cases = {
        {{one, two, one}, one + " and " + one + " are the same file"},
        {{one, two, dir / "hard.uue"}, dir / "hard.uue and " + two + " are the same file"},
        {{one, two, dir / "./part2.uue"}, dir / "./part2.uue and " + two + " are the same file"},
        {{one, "-", "-"}, "- and - are the same file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = {"--join"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const CliRun run = RunCliInMemory(args, "", false, false, pipe.ReadEnd());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "quenbrix-cli: --join: " + c.err + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(Exists(dir / "x.bin"));
    }
}

}  // namespace
}  // namespace quenbrix::test
