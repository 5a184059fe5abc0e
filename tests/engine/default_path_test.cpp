// The decode run on inputs that use nothing but plain UU members, recorded before base64 members and
// streams were added: every call the run makes on its view, in order, and every file it writes must stay
// exactly as recorded (tests/data/default_path/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "golden.h"
#include "recording_view.h"
#include "run/uu_decode.h"
#include "temp_dir.h"

namespace quenbrix::test {
namespace {

struct RecordedInput {
    const char* name;  // a file of tests/data/default_path/, or one that does not exist
    std::vector<std::string> existing;
};

const std::vector<RecordedInput> kInputs = {
    {"plain.uue", {}},
    {"mail.eml", {}},
    {"markers.uue", {"EXISTS.TXT"}},
    {"missing.uue", {}},
    // A mailbox without MIME headers: read as plain text, a member split over two messages included.
    {"mailbox.mbox", {}},
};

TEST(DefaultPath, TheRunMakesTheRecordedCallsAndWritesTheRecordedFiles) {
    for (const RecordedInput& input : kInputs) {
        SCOPED_TRACE(input.name);
        TempDir dir;
        const std::string source = std::string(QUENBRIX_TEST_DATA) + "default_path/" + input.name;
        if (Exists(source)) {
            WriteFile(dir / input.name, ReadFile(source));
        }
        for (const std::string& name : input.existing) {
            WriteFile(dir / name, "an older file");
        }
        RecordingView view;
        view.saveAnswers.assign(input.existing.size(), std::nullopt);
        FakeClock clock(1'000'000);
        PosixFileSystem files;
        UUDecode(dir / input.name, std::nullopt, DecodeEnv{view, clock, files});

        // The operations the view gained after the recording (notices, members written) have tests of
        // their own; the record keeps the calls that were there.
        std::string record;
        for (const std::string& call : view.calls) {
            if (!call.starts_with("notice: ") && !call.starts_with("written: ")) {
                record += Escaped(call) + "\n";
            }
        }
        record += "--- files\n" + DescribeFiles(dir.path(), {input.name});
        const std::string golden = "default_path/" + std::string(input.name) + ".engine.txt";
        const std::string diff = CompareWithGolden(golden, ReplaceAll(record, dir.path(), "DIR/"));
        EXPECT_TRUE(diff.empty()) << diff;
    }
}

}  // namespace
}  // namespace quenbrix::test
