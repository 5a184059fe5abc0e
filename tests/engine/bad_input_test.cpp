// Inputs that are not UUE at all, or only partly, must be passed over without a crash or a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "recording_view.h"
#include "run/uu_decode.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

// Each case is written to disk as in.uue and decoded from there; the checks cover file names,
// messages, status and gauge, but not the decoded bytes.
TEST(BadInput, JunkIsPassedOverSilentlyAndMembersAroundItStillDecode) {
    const std::string member = EncodeMember("ok.bin", RandomBytes(3000, 11));
    const std::string huge(5'000'000, 'M');  // a "data line" of megabytes: cut, decoded, harmless
    struct Case {
        const char* name;
        std::string input;
        // The complete directory listing afterwards, in the order ListDir gives it, so in.uue
        // itself must be named and any stray output fails the case.
        std::vector<std::string> files;
    };
    // The last case keeps only the first half of the member, losing its end, and still expects
    // ok.bin to exist.
    const std::vector<Case> cases = {
        {"binary junk", RandomBytes(1 << 20, 12), {"in.uue"}},
        {"NUL bytes", std::string(100'000, '\0'), {"in.uue"}},
        {"junk before and after a member",
         RandomBytes(70'000, 13) + "\n" + member + RandomBytes(70'000, 14),
         {"in.uue", "ok.bin"}},
        {"a megabyte line inside a member",
         "begin 644 big.bin\n" + huge + "\nend\n" + member,
         {"big.bin", "in.uue", "ok.bin"}},
        {"truncated member", member.substr(0, member.size() / 2), {"in.uue", "ok.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case, or an ok.bin left by an earlier one would show up in the
        // listing.
        TempDir dir;
        WriteFile(dir / "in.uue", c.input);
        RecordingView view;
        FakeClock clock;
        PosixFileSystem files;
        UUDecode(dir / "in.uue", std::nullopt, DecodeEnv{view, clock, files});
        EXPECT_EQ(ListDir(dir.path()), c.files);
        EXPECT_EQ(view.Messages(), std::vector<std::string>{});
        EXPECT_EQ(view.StatusLines().back(), "Decode Time Elapsed: ");
        // The gauge must end at the input's full byte count, 1048576 for the binary junk, even
        // when nothing was decoded.
        EXPECT_EQ(view.GaugePosition(), static_cast<std::int64_t>(c.input.size()));
    }
}

}  // namespace
}  // namespace quenbrix::test
