// The console program's options and notices: long names, what happens to an existing output file,
// quiet runs, an output directory checked up front, and the notices for files without members and
// members without an end line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "command_line.h"
#include "run_cli.h"
#include "statistics_block.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

// Every file of a directory with its contents.
std::map<std::string, std::string> Contents(const std::string& dir) {
    // Names are joined to `dir` without a separator, so `dir` must end in "/".
    std::map<std::string, std::string> contents;
    for (const std::string& name : ListDir(dir)) {
        contents[name] = ReadFile(dir + name);
    }
    return contents;
}

// `text` with every "OUT/" replaced by `out` (which ends in "/").
std::string WithOut(std::string text, const std::string& out) {
    // The search starts again from the beginning after each replacement, so `out` must not contain
    // "OUT/" itself, or the loop would not end.
    for (std::size_t at; (at = text.find("OUT/")) != std::string::npos;) {
        text.replace(at, 4, out);
    }
    return text;
}

// Each case decodes one input holding all its members into a prepared output directory, then
// compares that directory, both output streams and the exit status. With the members in one input,
// a member can collide with one that the same run has just written, not only with files that were
// there before.
TEST(CliOptions, NamesAndExistingFilesFollowTheOptions) {
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* label;
        std::vector<std::string> options;
        Files before;                                              // in the output directory
        std::vector<std::pair<std::string, std::string>> members;  // name and data, in one input
        std::string answers;  // standard input; not empty: it is a terminal
        Files after;
        std::string err;      // OUT/ stands for the output directory
        std::string written;  // the member lines before the statistics, OUT/ likewise
        int status;
    };
    // Eight numbered names taken already, so the chain crosses from ~9 to ~10 and the base shrinks.
    Files taken = {{"Helvetic.bf", "old"}};
    // Fills Helvet~1.bf to Helvet~8.bf with contents of their own, so that an overwritten file
    // would show up in the comparison.
    for (int n = 1; n <= 8; ++n) {
        taken["Helvet~" + std::to_string(n) + ".bf"] = "old " + std::to_string(n);
    }
    // Starts from a copy of `taken`, because renaming must leave all nine old files as they were.
    Files renamed = taken;
    // The three fonts all shorten to Helvetic.bf, which is taken, so they get the next numbers in
    // input order. The base stays within eight characters: Helvet~9 keeps six letters before the
    // number, Helve~10 only five.
    renamed["Helvet~9.bf"] = "10";
    renamed["Helve~10.bf"] = "12";
    renamed["Helve~11.bf"] = "14";
    const std::vector<std::pair<std::string, std::string>> fonts = {
        {"Helvetica10.bf", "10"}, {"Helvetica12.bf", "12"}, {"Helvetica14.bf", "14"}};
    // The status is 1 in the cases where a member is skipped and 0 where every member is written,
    // under whatever name. The case for skip supplies an answer on purpose: other.bin must not
    // appear, which shows that the answer was not used. The two cases for ask differ only in that
    // answer, and so in whether there is a terminal.
    const std::vector<Case> cases = {
        {"8.3 names collide and the later members are skipped without a terminal",
         {},
         {},
         fonts,
         "",
         {{"Helvetic.bf", "10"}},
         "Skipped: OUT/Helvetic.bf exists and was kept\nSkipped: OUT/Helvetic.bf exists and was kept\n",
         "OUT/Helvetic.bf: 2 bytes\n",
         1},
        {"long names keep the members apart",
         {"--long-names"},
         {},
         fonts,
         "",
         {{"Helvetica10.bf", "10"}, {"Helvetica12.bf", "12"}, {"Helvetica14.bf", "14"}},
         "",
         "OUT/Helvetica10.bf: 2 bytes\nOUT/Helvetica12.bf: 2 bytes\nOUT/Helvetica14.bf: 2 bytes\n",
         0},
        {"rename takes the first free number on a chain of collisions",
         {"--existing=rename"},
         taken,
         fonts,
         "",
         renamed,
         "",
         "OUT/Helvet~9.bf: 2 bytes\nOUT/Helve~10.bf: 2 bytes\nOUT/Helve~11.bf: 2 bytes\n",
         0},
        {"rename keeps a long base whole",
         {"--long-names", "--existing=rename"},
         {{"Helvetica10.bf", "old"}},
         {{"Helvetica10.bf", "first"}, {"Helvetica10.bf", "second"}},
         "",
         {{"Helvetica10.bf", "old"}, {"Helvetica10~1.bf", "first"}, {"Helvetica10~2.bf", "second"}},
         "",
         "OUT/Helvetica10~1.bf: 5 bytes\nOUT/Helvetica10~2.bf: 6 bytes\n",
         0},
        {"replace writes a new file in place of the old one",
         {"--existing=replace"},
         {{"x.bin", "old"}},
         {{"x.bin", "new"}},
         "",
         {{"x.bin", "new"}},
         "",
         "OUT/x.bin: 3 bytes\n",
         0},
        {"skip never asks, even on a terminal",
         {"--existing=skip"},
         {{"x.bin", "old"}},
         {{"x.bin", "new"}},
         "OUT/other.bin\n",
         {{"x.bin", "old"}},
         "Skipped: OUT/x.bin exists and was kept\n",
         "",
         1},
        {"ask is the question on a terminal",
         {"--existing=ask"},
         {{"x.bin", "old"}},
         {{"x.bin", "new"}},
         "OUT/other.bin\n",
         {{"x.bin", "old"}, {"other.bin", "new"}},
         "File exists: OUT/x.bin\nSave as (empty to skip): ",
         "OUT/other.bin: 3 bytes\n",
         0},
        {"ask skips without a terminal",
         {"--existing=ask"},
         {{"x.bin", "old"}},
         {{"x.bin", "new"}},
         "",
         {{"x.bin", "old"}},
         "Skipped: OUT/x.bin exists and was kept\n",
         "",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Input and output have separate directories, so the output directory holds nothing but
        // the files of `before` and what the run wrote.
        TempDir in;
        TempDir out;
        for (const auto& [name, data] : c.before) {
            WriteFile(out / name, data);
        }
        std::string input;
        for (const auto& [name, data] : c.members) {
            input += EncodeMember(name, data);
        }
        WriteFile(in / "in.uue", input);
        std::vector<std::string> args = c.options;
        // The case's options come first, then the output directory and the single input file.
        args.insert(args.end(), {"-o", out.path(), in / "in.uue"});
        // The last argument says whether standard input is a terminal, so a case with empty
        // answers also tests a run where nobody can be asked.
        const CliRun run = RunCliInMemory(args, WithOut(c.answers, out.path()), !c.answers.empty());
        // Comparing whole maps catches a stray extra file as well as a wrong or missing one.
        EXPECT_EQ(Contents(out.path()), c.after);
        EXPECT_EQ(run.err, WithOut(c.err, out.path()));
        EXPECT_EQ(run.status, c.status);
        // The statistics are expected even when no member was written; the member lines are then
        // empty.
        EXPECT_EQ(run.out, EmptyStatisticsText(WithOut(c.written, out.path())));
    }
}

// No output directory is given here, and the decoded files are expected beside their inputs, so
// IN/ stands for the place of both.
TEST(CliOptions, NoticesTellOfFilesWithoutMembersAndOfMembersWithoutAnEndLine) {
    // Builds a member of four data bytes without its end line, hence the "4 bytes" in the cases
    // below.
    const auto unended = [](const std::string& name) { return EncodeMemberWithoutEnd(name, "data"); };
    struct Case {
        const char* label;
        std::vector<std::string> inputs;   // one.uue, two.uue, ...
        std::string err;                   // IN/ stands for the input directory
        std::vector<std::string> written;  // each input's member lines, IN/ likewise
    };
    // A member name without an extension gets .uud, while c.bin keeps its own. The sizes count
    // decoded bytes: "whole" gives 5, and ZGF0YQ== is base64 for the four bytes of "data". In the
    // base64 case c.bin is closed by ==== and gets no notice, while d.bin runs into the next begin
    // line and does. In the last case the second member a finds a.uud already written, so it is
    // reported as skipped and its lacking end line is not mentioned.
    const std::vector<Case> cases = {
        {"a file of prose",
         {"From: someone\n\nNothing attached, sorry.\n"},
         "No member found in IN/1.uue.\n",
         {""}},
        {"an empty file", {""}, "No member found in IN/1.uue.\n", {""}},
        {"cut off by the end of the input",
         {EncodeMember("a", "whole") + unended("b")},
         "Member b.uud has no end line; it may be incomplete.\n",
         {"IN/a.uud: 5 bytes\nIN/b.uud: 4 bytes\n"}},
        {"cut off by the next begin line",
         {unended("a") + EncodeMember("b", "whole")},
         "Member a.uud has no end line; it may be incomplete.\n",
         {"IN/a.uud: 4 bytes\nIN/b.uud: 5 bytes\n"}},
        {"every file in its turn",
         {unended("a"), "prose\n", unended("c")},
         "Member a.uud has no end line; it may be incomplete.\nNo member found in IN/2.uue.\n"
         "Member c.uud has no end line; it may be incomplete.\n",
         {"IN/a.uud: 4 bytes\n", "", "IN/c.uud: 4 bytes\n"}},
        {"a base64 member ends at ====, not at the next begin line",
         {"begin-base64 644 c.bin\nZGF0YQ==\n====\nbegin-base64 644 d.bin\nZGF0YQ==\n" +
          EncodeMember("e", "x")},
         "Member d.bin has no end line; it may be incomplete.\n",
         {"IN/c.bin: 4 bytes\nIN/d.bin: 4 bytes\nIN/e.uud: 1 byte\n"}},
        {"a member that was not written is not noted",
         {EncodeMember("a", "first") + unended("a")},
         "Skipped: IN/a.uud exists and was kept\n",
         {"IN/a.uud: 5 bytes\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir in;
        std::vector<std::string> args;
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            // Files are numbered from 1, so the second input is 2.uue, as the expected notices
            // name it.
            args.push_back(in / (std::to_string(i + 1) + ".uue"));
            WriteFile(args.back(), c.inputs[i]);
        }
        const CliRun run = RunCliInMemory(args);
        const auto withIn = [&in](std::string text) {
            for (std::size_t at; (at = text.find("IN/")) != std::string::npos;) {
                text.replace(at, 3, in.path());
            }
            return text;
        };
        EXPECT_EQ(run.err, withIn(c.err));
        // Each case has a file without members, a member without an end line or a skipped member,
        // and any one of these makes the status 1 even when other members were written.
        EXPECT_EQ(run.status, 1);
        std::string statistics;
        // Each input has a statistics block of its own, in input order, so `written` needs an
        // entry for every input, even an empty one for a file of prose.
        for (const std::string& written : c.written) {
            statistics += EmptyStatisticsText(withIn(written));
        }
        EXPECT_EQ(run.out, statistics);
    }
}

// Quiet silences only standard output: decoding still happens, and errors and notices still reach
// standard error.
TEST(CliOptions, QuietLeavesStandardOutputEmptyAndKeepsMessagesAndNotices) {
    TempDir in;
    WriteFile(in / "good.uue", EncodeMember("g.bin", "good"));
    WriteFile(in / "prose.uue", "nothing here\n");
    for (const char* quiet : {"-q", "--quiet"}) {
        SCOPED_TRACE(quiet);
        const CliRun clean = RunCliInMemory({quiet, in / "good.uue"});
        EXPECT_EQ(clean.status, 0);
        EXPECT_EQ(clean.out, "");
        EXPECT_EQ(clean.err, "");
        EXPECT_EQ(ReadFile(in / "g.bin"), "good");
        // The second spelling decodes the same input again; with g.bin still there the member
        // would be skipped and the status would be 1 instead of 0.
        ASSERT_EQ(::unlink((in / "g.bin").c_str()), 0);

        // The option stands between two file names to show that its position does not matter. The
        // missing file comes first, so the notice about the second also proves that the run went
        // on after the error.
        const CliRun troubled = RunCliInMemory({in / "missing.uue", quiet, in / "prose.uue"});
        EXPECT_EQ(troubled.status, 1);
        EXPECT_EQ(troubled.out, "");
        EXPECT_EQ(troubled.err, "File: " + in / "missing.uue" + " not Found.\nNo member found in " +
                                    in / "prose.uue" + ".\n");
    }
}

// A usage error has status 2, apart from the 1 that troubled inputs give.
TEST(CliOptions, AnOutputDirectoryThatIsNotOneIsAUsageErrorBeforeAnythingIsDecoded) {
    TempDir in;
    WriteFile(in / "in.uue", EncodeMember("m.bin", "data"));
    WriteFile(in / "a-file", "not a directory");
    ASSERT_EQ(::symlink((in / "a-file").c_str(), (in / "link-to-file").c_str()), 0);
    // Covers a regular file, a path that does not exist, a link to a file and a file name with a
    // trailing slash; the message must repeat each path just as it was given.
    for (const std::string& dir : {in / "a-file", in / "missing", in / "link-to-file", in / "a-file/"}) {
        SCOPED_TRACE(dir);
        const CliRun run = RunCliInMemory({"-o", dir, in / "in.uue"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "quenbrix-cli: " + dir + ": not a directory\n");
        EXPECT_EQ(run.out, "");
    }
    // Neither m.bin nor a directory called missing is in the list, so the four runs decoded
    // nothing and created nothing.
    EXPECT_EQ(ListDir(in.path()), (std::vector<std::string>{"a-file", "in.uue", "link-to-file"}));

    // A link to a directory is a directory.
    TempDir out;
    ASSERT_EQ(::symlink(out.path().c_str(), (in / "link-to-dir").c_str()), 0);
    const CliRun run = RunCliInMemory({"-o", in / "link-to-dir", in / "in.uue"});
    EXPECT_EQ(run.status, 0);
    // Read through the real directory rather than the link, which shows that the output followed
    // the link.
    EXPECT_EQ(ReadFile(out / "m.bin"), "data");
}

// Help that was asked for is a success: it goes to standard output with status 0.
TEST(CliOptions, HelpListsEveryOption) {
    const CliRun help = RunCliInMemory({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"-o DIR", "--long-names", "--existing=WHAT", "ask", "skip", "rename",
                               "replace", "-q, --quiet", "--help"}) {
        // Searches for pieces of the text instead of comparing it whole, so the wording around the
        // options may change freely.
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    // The usage text is held to less than the help: the options themselves, without the values of
    // --existing or the long form of -q.
    for (const char* option : {"-o DIR", "--long-names", "--existing=WHAT", "-q"}) {
        EXPECT_NE(CliUsage().find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace quenbrix::test
