// quenbrix-cli on inputs that use nothing but plain UU members and no new option, recorded before base64
// members, standard input and --join were added: exit status, standard output, standard error (with and
// without a terminal's progress line) and the files written must stay exactly as recorded
// (tests/data/default_path/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "golden.h"
#include "temp_dir.h"

namespace quenbrix::test {
namespace {

TEST(DefaultPath, TheConsoleProgramPrintsAndWritesWhatWasRecorded) {
    const std::vector<std::string> inputs = {"plain.uue", "mail.eml", "markers.uue", "missing.uue",
                                             "mailbox.mbox"};
    for (const std::string& input : inputs) {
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
        describe("beside the input, no terminal", RunCliInMemory({dir / input}));
        describe("into -o, progress on a terminal",
                 RunCliInMemory({"-o", out.path(), dir / input}, "", false, true));
        record += "--- files beside the input\n" + DescribeFiles(dir.path(), {input}) +
                  "--- files in the output directory\n" + DescribeFiles(out.path());
        record = ReplaceAll(ReplaceAll(record, dir.path(), "DIR/"), out.path(), "OUT/");
        const std::string diff = CompareWithGolden("default_path/" + input + ".cli.txt", record);
        EXPECT_TRUE(diff.empty()) << diff;
    }
}

}  // namespace
}  // namespace quenbrix::test
