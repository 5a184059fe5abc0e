// quenbrix-cli on inputs that use nothing but plain UU members and no new option, recorded before base64
// members, standard input and --join were added: exit status, standard output, standard error (with and
// without a terminal's progress line) and the files written must stay exactly as recorded
// (tests/data/default_path/).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "golden.h"
#include "temp_dir.h"

namespace quenbrix::test {
namespace {

TEST(DefaultPath, TheConsoleProgramPrintsAndWritesWhatWasRecorded) {
    // The mailbox holds the two parts of a split posting ("map.gif [1/2]", "[2/2]"), which the console
    // now puts together by default; --separately decodes it alone, as it was recorded.
    const std::vector<std::pair<std::string, std::vector<std::string>>> inputs = {
        {"plain.uue", {}},
        {"mail.eml", {}},
        {"markers.uue", {}},
        {"missing.uue", {}},
        {"mailbox.mbox", {"--separately"}}};
    for (const auto& [input, options] : inputs) {
        SCOPED_TRACE(input);
        TempDir dir;
        TempDir out;
        const std::string source = std::string(QUENBRIX_TEST_DATA) + "default_path/" + input;
        if (Exists(source)) {
            WriteFile(dir / input, ReadFile(source));
        }
        // An output that exists already, beside the input and in the output directory.
        WriteFile(dir / "EXISTS.TXT", "an older file");
        WriteFile(out / "EXISTS.TXT", "an older file");

        std::string record;
        const auto describe = [&record](const char* label, const CliRun& run) {
            record += std::string("=== ") + label + ": status " + std::to_string(run.status) +
                      "\n--- stdout\n" + Escaped(run.out) + "\n--- stderr\n" + Escaped(run.err) + "\n";
        };
        const auto args = [&options](std::vector<std::string> rest) {
            rest.insert(rest.begin(), options.begin(), options.end());
            return rest;
        };
        describe("beside the input, no terminal", RunCliInMemory(args({dir / input})));
        describe("into -o, progress on a terminal",
                 RunCliInMemory(args({"-o", out.path(), dir / input}), "", false, true));
        record += "--- files beside the input\n" + DescribeFiles(dir.path(), {input}) +
                  "--- files in the output directory\n" + DescribeFiles(out.path());
        record = ReplaceAll(ReplaceAll(record, dir.path(), "DIR/"), out.path(), "OUT/");
        const std::string diff = CompareWithGolden("default_path/" + input + ".cli.txt", record);
        EXPECT_TRUE(diff.empty()) << diff;
    }
}

// A directory of saved articles and a mailbox, none with a part number (one says it is part 1 of 3, the
// only part of its posting in the call), given in one call: each is decoded alone, as it was before
// split postings were put together.
TEST(DefaultPath, ADirectoryOfArticlesWithoutPartNumbersDecodesEachAloneAsRecorded) {
    const std::vector<std::string> inputs = {"01.txt", "02.txt", "03.txt", "04.mbox", "05.uue"};
    TempDir dir;
    TempDir out;
    std::vector<std::string> paths;
    for (const std::string& input : inputs) {
        paths.push_back(dir / input);
        WriteFile(paths.back(), ReadFile(std::string(QUENBRIX_TEST_DATA) + "default_path/articles/" + input));
    }
    std::string record;
    const auto describe = [&record](const char* label, const CliRun& run) {
        record += std::string("=== ") + label + ": status " + std::to_string(run.status) + "\n--- stdout\n" +
                  Escaped(run.out) + "\n--- stderr\n" + Escaped(run.err) + "\n";
    };
    describe("beside the inputs, no terminal", RunCliInMemory(paths));
    std::vector<std::string> intoOut = {"-o", out.path()};
    intoOut.insert(intoOut.end(), paths.begin(), paths.end());
    describe("into -o, progress on a terminal", RunCliInMemory(intoOut, "", false, true));
    record += "--- files beside the inputs\n" +
              DescribeFiles(dir.path(), std::set<std::string>(inputs.begin(), inputs.end())) +
              "--- files in the output directory\n" + DescribeFiles(out.path());
    record = ReplaceAll(ReplaceAll(record, dir.path(), "DIR/"), out.path(), "OUT/");
    const std::string diff = CompareWithGolden("default_path/articles.cli.txt", record);
    EXPECT_TRUE(diff.empty()) << diff;
}

}  // namespace
}  // namespace quenbrix::test
