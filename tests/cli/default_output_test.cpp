// The console program without any of its optional behaviour: plain inputs, no option but -o. These
// records of its exact output (standard output, standard error, exit status, the files written) guard
// against a new option or notice leaking into the runs that do not ask for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "statistics_block.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

TEST(DefaultPath, ABatchWithAMissingFileAndAnExistingOutputPrintsExactlyWhatItAlwaysHas) {
    TempDir in;
    TempDir out;
    const std::string a = RandomBytes(1000, 11);
    const std::string b = RandomBytes(46, 12);
    WriteFile(in / "mail.uue", "From: someone\nSubject: two\n\nHere they are.\n\n" +
                                   EncodeMember("a.txt", a) + "\n-- \nsig\n" +
                                   EncodeMember("README", b, "\r\n"));
    WriteFile(in / "again.uue", EncodeMember("a.txt", "a newer a.txt"));
    const CliRun run = RunCliInMemory({"-o", out.path(), in / "mail.uue", in / "gone.uue", in / "again.uue"});
    EXPECT_EQ(run.status, 1);
    // Each written member is told before its input's statistics.
    EXPECT_EQ(run.out, EmptyStatisticsText(out / "a.txt: 1000 bytes\n" + out / "README.uud: 46 bytes\n") +
                           EmptyStatisticsText() + EmptyStatisticsText());
    EXPECT_EQ(run.err, "File: " + in / "gone.uue" + " not Found.\nSkipped: " + out / "a.txt" +
                           " exists and was kept\n");
    EXPECT_EQ(ListDir(out.path()), (std::vector<std::string>{"README.uud", "a.txt"}));
    EXPECT_EQ(ReadFile(out / "a.txt"), a);
    EXPECT_EQ(ReadFile(out / "README.uud"), b);
}

TEST(DefaultPath, ACleanRunBesideItsInputIsSilentOnStandardErrorAndExitsWithZero) {
    TempDir in;
    WriteFile(in / "one.uue", EncodeMember("longfilename.dat", "long name") + EncodeMember("x", "no dot"));
    const CliRun run = RunCliInMemory({in / "one.uue"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EmptyStatisticsText(in / "longfile.dat: 9 bytes\n" + in / "x.uud: 6 bytes\n"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ListDir(in.path()), (std::vector<std::string>{"longfile.dat", "one.uue", "x.uud"}));
    EXPECT_EQ(ReadFile(in / "longfile.dat"), "long name");
}

TEST(DefaultPath, TheTerminalSeesTheSameQuestionAndProgressLines) {
    TempDir in;
    TempDir out;
    WriteFile(in / "p.uue", EncodeMember("p.bin", "hi"));
    WriteFile(out / "p.bin", "old");
    // Standard input and standard error are terminals; the answer names another file.
    const CliRun run = RunCliInMemory({"-o", out.path(), in / "p.uue"}, out / "q.bin\n", true, true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EmptyStatisticsText(out / "q.bin: 2 bytes\n"));
    // 28 bytes of input: the progress line follows the position behind each line (17, 23, 25; behind
    // the end line it lies past the size and is not drawn, and the member's line on standard output
    // clears it), then the full gauge, then it is cleared.
    const std::string erase = "\r\x1b[K";
    const std::string times = "  elapsed 00:00:00  remaining 00:00:00";
    const std::string decoding = "  Decoding: q.bin";
    EXPECT_EQ(run.err, erase + "  0%" + times + erase + " 60%" + times + erase +
                           "File exists: " + out / "p.bin" + "\nSave as (empty to skip): " + erase + " 60%" +
                           times + decoding + erase + " 82%" + times + decoding + erase + " 89%" + times +
                           decoding + erase + erase + "100%" + times + decoding + erase);
    EXPECT_EQ(ReadFile(out / "p.bin"), "old");
    EXPECT_EQ(ReadFile(out / "q.bin"), "hi");
}

}  // namespace
}  // namespace quenbrix::test
