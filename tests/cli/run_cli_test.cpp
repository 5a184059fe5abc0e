#include "run_cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "statistics_block.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

TEST(RunCli, RejectsBadCommandLinesWithTheUsageLine) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"-x", "a.uue"},
        {"--frobnicate"},
        {"-o"},
        {"-o", "dir"},
        {"-o", "", "a.uue"},
        {"--existing", "a.uue"},
        {"--existing=", "a.uue"},
        {"--existing=maybe", "a.uue"},
        {"--long-names"},
        {"--join"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
        const CliRun run = RunCliInMemory(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string(kCliUsage) + "\n");
        EXPECT_EQ(run.out, "");
    }
    const CliRun help = RunCliInMemory({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string(kCliUsage) + "\n", 0), 0u);
    EXPECT_NE(help.out.find("quenbrix-cli --join part1.uue part2.uue part3.uue"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

TEST(RunCli, DecodesEachFileInOrderIntoTheOutputDirectory) {
    TempDir dir;
    TempDir out;
    WriteFile(dir / "a.uue", EncodeMember("one.bin", "first file"));
    WriteFile(dir / "b.uue", EncodeMember("two.bin", "second file"));
    const std::string outDir = out.path().substr(0, out.path().size() - 1);  // no trailing "/"
    const CliRun run = RunCliInMemory({"-o", outDir, dir / "a.uue", dir / "b.uue"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EmptyStatisticsText() + EmptyStatisticsText());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(out / "one.bin"), "first file");
    EXPECT_EQ(ReadFile(out / "two.bin"), "second file");
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.uue", "b.uue"}));
}

TEST(RunCli, WithoutOutputDirectoryWritesBesideTheInputAndAcceptsNamesAfterDoubleDash) {
    TempDir dir;
    WriteFile(dir / "-odd.uue", EncodeMember("m.bin", "data"));
    const CliRun run = RunCliInMemory({"--", dir / "-odd.uue"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir / "m.bin"), "data");
}

TEST(RunCli, AMissingFileIsReportedAndTheNextOneStillDecoded) {
    TempDir dir;
    WriteFile(dir / "b.uue", EncodeMember("two.bin", "second"));
    const CliRun run = RunCliInMemory({dir / "missing.uue", dir / "b.uue"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "File: " + dir / "missing.uue" + " not Found.\n");
    EXPECT_EQ(run.out, EmptyStatisticsText() + EmptyStatisticsText());
    EXPECT_EQ(ReadFile(dir / "two.bin"), "second");
}

TEST(RunCli, AnExistingOutputIsAskedAboutOnATerminalAndSkippedOtherwise) {
    struct Case {
        const char* name;
        bool stdinTerminal;
        std::string answer;
        int status;
        bool writesNewName;
    };
    const std::vector<Case> cases = {
        {"not a terminal", false, "", 1, false},
        {"empty answer", true, "\n", 1, false},
        {"end of input", true, "", 1, false},
        {"another name", true, "NEWNAME\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in.uue", EncodeMember("x.bin", "new data"));
        WriteFile(dir / "x.bin", "old data");
        std::string answer = c.answer;
        if (c.writesNewName) {
            answer = dir / answer;
        }
        const CliRun run = RunCliInMemory({dir / "in.uue"}, answer, c.stdinTerminal);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(ReadFile(dir / "x.bin"), "old data");
        if (c.writesNewName) {
            EXPECT_EQ(ReadFile(dir / "NEWNAME"), "new data");
            EXPECT_EQ(run.err.find("Skipped"), std::string::npos);
        } else {
            EXPECT_NE(run.err.find("Skipped: " + dir / "x.bin" + " exists and was kept\n"),
                      std::string::npos);
        }
        EXPECT_EQ(run.err.find("File exists: ") != std::string::npos, c.stdinTerminal);
    }
}

TEST(RunCli, DrawsALiveProgressLineOnlyOnATerminalAndClearsIt) {
    TempDir dir;
    WriteFile(dir / "in.uue", EncodeMember("pic.gif", RandomBytes(5000, 1)));
    const CliRun quiet = RunCliInMemory({dir / "in.uue"});
    EXPECT_EQ(quiet.err, "");

    TempDir out;
    const CliRun live = RunCliInMemory({"-o", out.path(), dir / "in.uue"}, "", false, true);
    EXPECT_EQ(live.status, 0);
    EXPECT_NE(live.err.find("Decoding: pic.gif"), std::string::npos);
    EXPECT_NE(live.err.find("100%  elapsed 00:00:00  remaining 00:00:00"), std::string::npos);
    EXPECT_EQ(live.err.substr(live.err.size() - 4), "\r\x1b[K");  // cleared when the file ends
    EXPECT_EQ(live.out, EmptyStatisticsText());
}

TEST(RunCli, ATerminalNeverReceivesControlCharactersFromTheInput) {
    // A file name can carry an escape sequence into a message or a notice.
    TempDir dir;
    const std::string hostile = dir / "in\x1b]0;owned\x07";
    WriteFile(hostile + ".uue", "no member in here\n");
    const CliRun run = RunCliInMemory({hostile + ".uue", hostile + ".missing"}, "", false, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find('\x07'), std::string::npos);
    const std::string shown = dir / "in?]0;owned?";
    EXPECT_NE(run.err.find("No member found in " + shown + ".uue."), std::string::npos);
    EXPECT_NE(run.err.find("File: " + shown + ".missing not Found."), std::string::npos);
}

TEST(RunCli, VersionNamesTheProgramAndDecodesNothing) {
    TempDir dir;
    WriteFile(dir / "a.uue", EncodeMember("one.bin", "data"));
    const CliRun run = RunCliInMemory({dir / "a.uue", "--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("quenbrix-cli ") + QUENBRIX_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(dir / "one.bin"));
    // After "--" it is a file name like any other.
    const CliRun file = RunCliInMemory({"--", "--version"});
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err, "File: --version not Found.\n");
}

TEST(QuenbrixCliBinary, DecodesTheBundledSampleLikeGnuUudecode) {
    TempDir out;
    const std::string sample = std::string(QUENBRIX_SAMPLES) + "trail-map.eml";
    ASSERT_EQ(RunCommand(std::string(QUENBRIX_CLI_BINARY) + " -o " + ShellQuote(out.path()) + " " +
                         ShellQuote(sample) + " > " + ShellQuote(out / "stdout") + " 2> " +
                         ShellQuote(out / "stderr")),
              0);
    EXPECT_EQ(ReadFile(out / "stderr"), "");
    EXPECT_NE(ReadFile(out / "stdout").find("Decode Time Elapsed: "), std::string::npos);
    TempDir gnu;
    ASSERT_EQ(
        RunCommand("cd " + ShellQuote(gnu.path()) + " && " + QUENBRIX_UUDECODE + " " + ShellQuote(sample)),
        0);
    const std::vector<std::string> produced = ListDir(gnu.path());
    ASSERT_EQ(produced.size(), 1u);
    EXPECT_EQ(ReadFile(out / produced[0]), ReadFile(gnu / produced[0]));
}

TEST(QuenbrixCliBinary, ExitsWithTwoOnAUsageError) {
    EXPECT_EQ(RunCommand(std::string(QUENBRIX_CLI_BINARY) + " 2>/dev/null"), 2);
}

}  // namespace
}  // namespace quenbrix::test
