#include "uu_line_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

TEST(ParseDataLine, TakesCountAndPayloadOnlyFromLinesWithoutLowerCase) {
    struct Case {
        const char* name;
        std::string line;
        int count;
        std::string payload;
    };
    const std::string longLine = "M" + std::string(120, 'A');
    const std::vector<Case> cases = {
        {"standard line", "#0V%T", 3, "0V%T"},
        {"full line", "M" + std::string(60, '!'), 45, std::string(60, '!')},
        {"empty line", "", 0, ""},
        {"single backquote", "`", 0, ""},
        {"leading space", " ABC", 0, "ABC"},
        {"begin line", "begin 644 x.gif", 0, ""},
        {"one lower-case letter anywhere", "M0V%T0V%T0V%Tx", 0, ""},
        {"capitals only, BEGIN too", "BEGIN HERE", 34, "EGIN HERE"},
        {"codes from 128 up are not lower case", "\xe9\xe8", 233 - 32, "\xe8"},
        {"line of dashes", "-----", 13, "----"},
        {"tab gives a negative count", "\tABC", -23, "ABC"},
        {"payload stops at 99 characters", longLine, 45, std::string(99, 'A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataLine data = ParseDataLine(c.line);
        EXPECT_EQ(data.count, c.count);
        EXPECT_EQ(std::string(data.payload), c.payload);
    }
}

TEST(DecodeLine, DecodesGroupsOfFourIntoExactlyCountBytes) {
    struct Case {
        const char* name;
        std::string payload;
        int count;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"Cat", "0V%T", 3, "Cat"},
        {"one byte, filler not read", "0P``", 1, "C"},
        {"Cats: second group reads two characters", "0V%T<P``", 4, "Cats"},
        {"values above 63 are not masked", "~~~~", 3, Bytes({125, 247, 222})},
        {"backquote is worth 0", "````", 3, Bytes({0, 0, 0})},
        {"characters below the space are worth 0", std::string("\x01\x1f\t\n", 4), 3, Bytes({0, 0, 0})},
        {"missing characters are worth 0", "0V", 3, Bytes({67, 96, 0})},
        {"zero count", "0V%T", 0, ""},
        {"negative count", "0V%T", -23, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(DecodeLine(c.payload, static_cast<std::int16_t>(c.count)).view()), c.bytes);
    }
}

TEST(DecodeLine, ReadsOnlyTheCharactersItsCountNeeds) {
    // A count of 45 reads 60 characters; what follows them must not change the result.
    const std::string payload = std::string(60, 'A');
    const DecodedLine plain = DecodeLine(payload, 45);
    const DecodedLine padded = DecodeLine(payload + "ZZZZZZZZ", 45);
    EXPECT_EQ(plain.size, 45u);
    EXPECT_EQ(std::string(plain.view()), std::string(padded.view()));
    // Beyond any count a line can carry, the result stops at what a decoded line holds.
    EXPECT_EQ(DecodeLine(std::string(99, '~'), 32767).size, 255u);
    EXPECT_EQ(DecodeLine(std::string(99, '~'), 256).size, 255u);
    for (int count = 1; count <= 223; ++count) {
        ASSERT_EQ(DecodeLine(std::string(99, '~'), static_cast<std::int16_t>(count)).size,
                  static_cast<std::size_t>(count));
    }
}

TEST(DecodeLine, InvertsStandardEncodingForEveryLineLength) {
    const std::string payload = RandomBytes(45, 7);
    for (std::size_t n = 1; n <= 45; ++n) {
        SCOPED_TRACE(n);
        const std::string encoded = EncodeMember("x", payload.substr(0, n));
        // second line of the member is the data line
        const std::size_t start = encoded.find('\n') + 1;
        const std::string line = encoded.substr(start, encoded.find('\n', start) - start);
        const DataLine data = ParseDataLine(line);
        EXPECT_EQ(std::string(DecodeLine(data.payload, data.count).view()), payload.substr(0, n));
    }
}

TEST(ReplaceChar, ReplacesEveryOccurrenceAndNothingElse) {
    EXPECT_EQ(ReplaceChar("a`b``c", '`', ' '), "a b  c");
    EXPECT_EQ(ReplaceChar("", '`', ' '), "");
}

TEST(LastCharPos, FindsTheLastOccurrenceWithinEachWindowOf99) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t position;
    };
    const std::vector<Case> cases = {
        {"no occurrence", "abcde", 0},
        {"2nd and 4th", "a b c", 4},
        {"single at start", " abc", 1},
        {"99 behind the previous one is seen", " " + std::string(98, 'x') + " ", 100},
        {"100 behind is not seen", " " + std::string(99, 'x') + " ", 1},
        // Windows are taken from the shrinking rest: the third space lies within 99 of the second
        // but outside the first one's window, so it is not seen.
        {"windows shrink", " " + std::string(50, 'x') + " " + std::string(60, 'x') + " ", 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LastCharPos(' ', c.text), c.position);
    }
}

TEST(MemberFileName, CleansTheNameAfterTheLastSpace) {
    struct Case {
        std::string name;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"PICTURE.ZIP", "PICTURE.ZIP"},
        {"longfilename.txt", "longfile.txt"},
        {"archive.tar.gz", "archive.gz"},
        {"README", "README.uud"},
        {"ABCDEFGHIJ", "ABCDEFGH.uud"},
        {"my+file.txt", "my_file.txt"},
        {"C:\\DIR\\FILE.TXT", "C__DIR_F.TXT"},
        {"DIR.X\\FILE", "DIR"},
        {"readme.html", "readme.html"},
        {"./file.txt", ".txt"},
        {"a.b/c", "a.b_c"},
        {"", ".uud"},
        {"../../x", "._x"},
        {"/etc/passwd", "_etc_pas.uud"},
        {"~/x", "~_x.uud"},
        {std::string("ab\0c.t\0x", 8), std::string("ab_c.t_x")},
        {"\x1b[31m.txt", "__31m.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemberFileName("begin 644 " + c.name), c.file);
    }
}

TEST(MemberFileName, OnlyTheFirst99CharactersOfTheNameCount) {
    // The dot sits at character 100 of the name and is not seen.
    const std::string name = std::string(99, 'N') + ".txt";
    EXPECT_EQ(MemberFileName("begin 644 " + name), "NNNNNNNN.uud");
    // The last space lies too far behind the one before it: the name comes from the earlier space.
    const std::string far = "begin 644 " + std::string(100, 'a') + " b.c";
    EXPECT_EQ(MemberFileName(far), "aaaaaaaa.uud");
}

TEST(MakeDosName, NeverYieldsAPathOrAnEmbeddedNul) {
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        const std::string name = RandomBytes(seed % 40, seed);
        const std::string file = MakeDosName(name);
        ASSERT_EQ(file.find('/'), std::string::npos) << seed;
        ASSERT_EQ(file.find('\0'), std::string::npos) << seed;
        ASSERT_LE(file.find_first_of('.') == std::string::npos ? file.size() : file.find('.'),
                  kMaxBaseLength);
    }
}

TEST(AllowedNameChars, HoldsExactlyTheListedCharacters) {
    std::string allowed;
    for (int c = 0; c < 256; ++c) {
        if (AllowedNameChars[static_cast<std::size_t>(c)]) {
            allowed += static_cast<char>(c);
        }
    }
    EXPECT_EQ(allowed, "!#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~");
}

}  // namespace
}  // namespace quenbrix::test
