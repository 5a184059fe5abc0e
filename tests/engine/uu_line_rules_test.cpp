#include "formats/uu/uu_line_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        {"a.b/c", "a.b_c"},
        {"/etc/passwd", "_etc_pas.uud"},
        {"~/x", "~_x.uud"},
        {std::string("ab\0c.t\0x", 8), std::string("ab_c.t_x")},
        {"\x1b[31m.txt", "__31m.txt"},
        // An empty base becomes "_", so that no name is hidden or names the destination itself.
        {"./file.txt", "_.txt"},
        {"", "_.uud"},
        {"..", "_."},
        {".\\", "_"},
        {"../../etc/passwd", "_._etc_passwd"},
        {".bash_login", "_.bash_login"},
        // A leading "-" becomes "_", so that no name reads as an option to the commands that get it.
        {"-rf", "_rf.uud"},
        {"--help.txt", "_-help.txt"},
        {"a-b.c", "a-b.c"},
        // Control characters in the extension become "_"; every other byte stays.
        {"esc.\x1b[31mred", "esc._[31mred"},
        {"x.\x01\x1f\x7f", "x.___"},
        {"x.gr\xc3\xbc\xc3\x9f", "x.gr\xc3\xbc\xc3\x9f"},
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

// One file name that no directory listing hides, no terminal acts on and no command takes for an option.
void ExpectSafeFileName(const std::string& file) {
    ASSERT_FALSE(file.empty());
    EXPECT_NE(file.front(), '.');
    EXPECT_NE(file.front(), '-');
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_TRUE(std::none_of(file.begin(), file.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }));
}

TEST(MemberNames, NeitherFormEverYieldsAPathADotFileOrAControlCharacter) {
    // Random names, with dots, slashes, backslashes and dashes made common.
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        std::string name = RandomBytes(seed % 40, seed);
        for (std::size_t i = 0; i < name.size(); i += 3) {
            name[i] = "./\\-"[static_cast<unsigned char>(name[i]) % 4];
        }
        SCOPED_TRACE(seed);
        const std::string dos = MakeDosName(name);
        ExpectSafeFileName(dos);
        EXPECT_LE(dos.find('.') == std::string::npos ? dos.size() : dos.find('.'), kMaxBaseLength);
        const std::string longName = LongFileName(name);
        ExpectSafeFileName(longName);
        EXPECT_LE(longName.size(), kMaxLongName);
        for (const int number : {1, 10, 12345}) {
            ExpectSafeFileName(NumberedName(dos, number, false));
            ExpectSafeFileName(NumberedName(longName, number, true));
        }
    }
}

TEST(LongFileName, KeepsTheMembersOwnNameAsFarAsItIsSafe) {
    struct Case {
        std::string name;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"Helvetica10.bf", "Helvetica10.bf"},
        {"archive.tar.gz", "archive.tar.gz"},
        {"README", "README"},
        {"gr\xc3\xbc\xc3\x9f e.txt", "gr\xc3\xbc\xc3\x9f e.txt"},  // UTF-8 letters and spaces stay
        {"../../etc/passwd", "passwd"},
        {"C:\\DIR\\FILE.TXT", "FILE.TXT"},
        {"dir/", "_"},
        {"", "_"},
        {".", "_"},
        {"..", "_"},
        {"...", "_.."},
        {".bash_login", "_bash_login"},
        {"-rf", "_rf"},
        {"dir/-n.txt", "_n.txt"},
        {"esc\x1b[31m.t\x7fx\x01", "esc_[31m.t_x_"},
        {std::string("a\0b.c", 5), "a_b.c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LongFileName(c.name), c.file);
    }
}

TEST(LongFileName, CutsALongNameBeforeItsExtension) {
    EXPECT_EQ(LongFileName(std::string(300, 'b') + ".tar.gz"), std::string(255 - 3, 'b') + ".gz");
    EXPECT_EQ(LongFileName(std::string(300, 'b')), std::string(255, 'b'));
    // An extension too long to keep whole still leaves one character of the base: never a dot file.
    EXPECT_EQ(LongFileName("b." + std::string(300, 'e')), "b." + std::string(253, 'e'));
}

TEST(LongMemberFileName, TakesTheNameAfterTheLastSpaceWithoutCuttingItTo99) {
    const std::string name = std::string(150, 'N') + ".txt";
    EXPECT_EQ(LongMemberFileName("begin 644 " + name), name);
    EXPECT_EQ(LongMemberFileName("begin 644 "), "_");
    EXPECT_EQ(LongMemberFileName("begin 644 ./.profile"), "_profile");
}

TEST(NumberedName, PutsTheNumberBeforeTheExtensionAndKeeps83NamesAt8) {
    struct Case {
        std::string file;
        int number;
        bool longName;
        std::string numbered;
    };
    const std::vector<Case> cases = {
        {"Helvetic.bf", 1, false, "Helvet~1.bf"},
        {"Helvetic.bf", 12, false, "Helve~12.bf"},
        {"ab.txt", 3, false, "ab~3.txt"},
        {"README.uud", 2, false, "README~2.uud"},
        {"_", 1, false, "_~1"},
        {"Helvetica10.bf", 1, true, "Helvetica10~1.bf"},
        {"archive.tar.gz", 2, true, "archive.tar~2.gz"},
        {"README", 1, true, "README~1"},
        // Only where the limit of one name forces it is a long base cut.
        {std::string(250, 'b') + ".gz", 7, true, std::string(250, 'b') + "~7.gz"},
        {std::string(252, 'b') + ".gz", 7, true, std::string(250, 'b') + "~7.gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 20));
        EXPECT_EQ(NumberedName(c.file, c.number, c.longName), c.numbered);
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
