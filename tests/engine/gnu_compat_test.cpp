// Well-formed inputs made by GNU uuencode (UU members, and base64 members from `uuencode -m`) must decode
// to exactly their payload, and to the same bytes that GNU uudecode gives for them.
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
    bool base64 = false;
};

// Decodes `input` (written as in.uue) beside itself and returns the view; the members land in `dir`.
RecordingView Decode(const TempDir& dir, const std::string& input) {
    WriteFile(dir / "in.uue", input);
    RecordingView view;
    FakeClock clock;
    PosixFileSystem files;
    UUDecode(dir / "in.uue", std::nullopt, DecodeEnv{view, clock, files});
    return view;
}

void ExpectDecodesLikeGnu(const std::vector<Member>& members, bool crlf) {
    TempDir dir;
    std::string input = "Newsgroups: alt.binaries.test\nSubject: test post\n\n";
    for (const Member& m : members) {
        input += "Here comes " + m.name + ".\n\n" + GnuUuencode(m.name, m.payload, m.base64) +
                 "\n-- cut here --\n";
    }
    const RecordingView view = Decode(dir, crlf ? WithCrLf(input) : input);
    ASSERT_TRUE(view.Messages().empty());

    for (const Member& m : members) {
        SCOPED_TRACE(m.name + " of " + std::to_string(m.payload.size()) + " bytes");
        ASSERT_EQ(ReadFile(dir / m.name), m.payload);
        // GNU uudecode decodes only the first member of an input, and a base64 one only with LF line
        // ends: give it each member on its own, as uuencode wrote it.
        ASSERT_EQ(GnuUudecode(GnuUuencode(m.name, m.payload, m.base64)), ReadFile(dir / m.name));
    }
}

TEST(GnuCompatibility, EveryPayloadSizeNearLineBoundariesDecodesExactly) {
    for (const bool base64 : {false, true}) {
        SCOPED_TRACE(base64 ? "base64" : "uu");
        std::vector<Member> members;
        for (std::size_t size : {0, 1, 2, 3, 44, 45, 46, 89, 90, 91, 134, 135, 136}) {
            members.push_back({"s" + std::to_string(size) + ".bin",
                               RandomBytes(size, static_cast<uint32_t>(size)), base64});
        }
        ExpectDecodesLikeGnu(members, false);
        ExpectDecodesLikeGnu(members, true);
    }
}

TEST(GnuCompatibility, RandomPayloadsOneAndSeveralPerInputOfBothKinds) {
    std::uint32_t seed = 100;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<Member> members;
        const int count = round % 3 == 0 ? 1 : 1 + round % 4;
        for (int i = 0; i < count; ++i) {
            ++seed;
            const std::size_t size = (seed * 2654435761u) % 200000;
            // UU only, base64 only, then the two kinds mixed.
            const bool base64 = round < 4 ? false : round < 8 ? true : (seed % 2 == 0);
            members.push_back({"m" + std::to_string(i) + ".dat", RandomBytes(size, seed), base64});
        }
        ExpectDecodesLikeGnu(members, round % 2 == 1);
    }
}

// The base64 members that coreutils and GNU write: one line for all the data (base64 -w0), lines whose
// length is no multiple of four (-w57), CR LF lines of 76 (-w76, as mail has them) and uuencode -m's;
// each decodes to its payload, as GNU uudecode decodes them (given LF line ends, which it needs).
TEST(GnuCompatibility, Base64MembersOfEveryLineWidthDecodeToTheirPayload) {
    struct Case {
        const char* name;
        int width;
        std::string lineEnd;
    };
    const std::vector<Case> cases = {{"w0.bin", 0, "\n"}, {"w57.bin", 57, "\n"}, {"w76.bin", 76, "\r\n"}};
    const std::string payload = RandomBytes(300000, 43);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EXPECT_TRUE(Decode(dir, "Subject: a file\n\n" + Base64Member(c.name, payload, c.width, c.lineEnd))
                        .Notices()
                        .empty());
        EXPECT_TRUE(ReadFile(dir / c.name) == payload);
        EXPECT_TRUE(GnuUudecode(Base64Member(c.name, payload, c.width)) == payload);
    }
    TempDir dir;
    Decode(dir, GnuUuencode("m.bin", payload, true));
    EXPECT_TRUE(ReadFile(dir / "m.bin") == payload);
}

// The lines of a GNU base64 member: its begin line, data lines and "====".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(GnuCompatibility, ATruncatedBase64MemberKeepsWhatGnuKeeps) {
    const std::string payload = RandomBytes(1000, 7);
    std::vector<std::string> lines = Lines(GnuUuencode("cut.bin", payload, true));
    lines.resize(8);  // the begin line and seven of the 23 data lines; no "===="
    const std::string truncated = Joined(lines);
    for (const std::string& after : {std::string(), EncodeMember("next.bin", "the next member")}) {
        SCOPED_TRACE(after.empty() ? "end of input" : "a begin line");
        TempDir dir;
        EXPECT_TRUE(Decode(dir, truncated + after).Messages().empty());
        EXPECT_EQ(ReadFile(dir / "cut.bin"), payload.substr(0, 7 * 45));
        EXPECT_EQ(ReadFile(dir / "cut.bin"), GnuUudecode(truncated));
        EXPECT_EQ(Exists(dir / "next.bin"), !after.empty());
    }
}

TEST(GnuCompatibility, ALineOutsideTheBase64AlphabetIsPassedOverWhereGnuStopsAndANoticeSaysSo) {
    const std::string payload = RandomBytes(500, 8);
    const std::string clean = GnuUuencode("x.bin", payload, true);
    for (const char* stranger : {"-- cut here --", "Content-Type: text/plain", "QUJD."}) {
        SCOPED_TRACE(stranger);
        std::vector<std::string> lines = Lines(clean);
        lines.insert(lines.begin() + 4, stranger);
        TempDir dir;
        const RecordingView view = Decode(dir, Joined(lines));
        EXPECT_TRUE(view.Messages().empty());
        EXPECT_EQ(view.Notices(), std::vector<std::string>{"Member x.bin: 1 lines that are not base64 were "
                                                           "passed over; it may be damaged."});
        EXPECT_EQ(ReadFile(dir / "x.bin"), payload);
        // GNU gives the same bytes up to the line, then stops there.
        const std::string gnu = GnuUudecode(Joined(lines));
        EXPECT_EQ(gnu.substr(0, 3 * 45), payload.substr(0, 3 * 45));
        EXPECT_LT(gnu.size(), payload.size());
    }
}

}  // namespace
}  // namespace quenbrix::test
