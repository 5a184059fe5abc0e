// Well-formed inputs made by GNU uuencode must decode to exactly their payload, and to the same bytes
// that GNU uudecode gives for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "recording_view.h"
#include "temp_dir.h"
#include "uu_decode.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

struct Member {
    std::string name;
    std::string payload;
};

void ExpectDecodesLikeGnu(const std::vector<Member>& members, bool crlf) {
    TempDir dir;
    std::string input = "Newsgroups: alt.binaries.test\nSubject: test post\n\n";
    for (const Member& m : members) {
        input += "Here comes " + m.name + ".\n\n" + GnuUuencode(m.name, m.payload) + "\n-- cut here --\n";
    }
    WriteFile(dir / "in.uue", crlf ? WithCrLf(input) : input);

    RecordingView view;
    FakeClock clock;
    PosixFileSystem files;
    UUDecode(dir / "in.uue", "Default", DecodeEnv{view, clock, files});
    ASSERT_TRUE(view.Messages().empty());

    for (const Member& m : members) {
        SCOPED_TRACE(m.name + " of " + std::to_string(m.payload.size()) + " bytes");
        ASSERT_EQ(ReadFile(dir / m.name), m.payload);
    }
    // GNU uudecode decodes only the first member of an input; give it each member on its own.
    for (const Member& m : members) {
        TempDir gnu;
        WriteFile(gnu / "one.uue", GnuUuencode(m.name, m.payload));
        ASSERT_EQ(RunCommand(std::string(QUENBRIX_UUDECODE) + " -o " + ShellQuote(gnu / "out") + " " +
                             ShellQuote(gnu / "one.uue")),
                  0);
        ASSERT_EQ(ReadFile(gnu / "out"), ReadFile(dir / m.name)) << m.name;
    }
}

TEST(GnuCompatibility, EveryPayloadSizeNearLineBoundariesDecodesExactly) {
    std::vector<Member> members;
    for (std::size_t size : {0, 1, 2, 3, 44, 45, 46, 89, 90, 91, 134, 135, 136}) {
        members.push_back(
            {"s" + std::to_string(size) + ".bin", RandomBytes(size, static_cast<uint32_t>(size))});
    }
    ExpectDecodesLikeGnu(members, false);
    ExpectDecodesLikeGnu(members, true);
}

TEST(GnuCompatibility, RandomPayloadsOneAndSeveralPerInput) {
    std::uint32_t seed = 100;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<Member> members;
        const int count = round % 3 == 0 ? 1 : 1 + round % 4;
        for (int i = 0; i < count; ++i) {
            ++seed;
            const std::size_t size = (seed * 2654435761u) % 200000;
            members.push_back({"m" + std::to_string(i) + ".dat", RandomBytes(size, seed)});
        }
        ExpectDecodesLikeGnu(members, round % 2 == 1);
    }
}

}  // namespace
}  // namespace quenbrix::test
