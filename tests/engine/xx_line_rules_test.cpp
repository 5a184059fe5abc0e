// The XX data lines and their decoding, and the rule that tells an XX member from a UU one by its first
// data line, checked against real UU lines from GNU uuencode and XX lines from our encoder.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "formats/uu/uu_line_rules.h"
#include "formats/xx/xx_line_rules.h"
#include "uu_fixtures.h"
#include "yenc_fixtures.h"

namespace quenbrix::test {
namespace {

TEST(XxLineRules, ParseXxDataLineNeedsEveryCharacterItsCountNeeds) {
    const std::string full = "h" + std::string(60, 'z');
    const struct {
        std::string line;
        int count;
        std::string payload;
    } cases[] = {
        {full, 45, std::string(60, 'z')},
        {full + "  trailing", 45, std::string(60, 'z')},
        {"1Eq3o", 3, "Eq3o"},
        {"-Eq", 0, ""},         // count 1 needs four characters
        {"1Eq 3o", 0, ""},      // a space inside them
        {"1Eq3o=", 3, "Eq3o"},  // a stranger behind them is not looked at
        {"+", 0, ""},           // the closing line, count 0
        {"", 0, ""},
        {"begin 644 x", 0, ""},
        {"Hello", 0, ""},  // "H" is a count of 19
        {"`abcd", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const DataLine data = ParseXxDataLine(c.line);
        EXPECT_EQ(data.count, c.count);
        EXPECT_EQ(data.payload, c.payload);
    }
}

TEST(XxLineRules, DecodeXxLineUndoesTheEncoderForEveryLength) {
    EXPECT_EQ(DecodeXxLine("Eq3o", 3).view(), "Cat");
    const std::string bytes = RandomBytes(63 * 64, 51);
    for (std::size_t n = 0; n <= 63; ++n) {
        const std::string original = bytes.substr(n * 63, n);
        const std::string line = EncodeXxLine(original);
        const DataLine data = ParseXxDataLine(line);
        ASSERT_EQ(data.count, static_cast<int>(n));
        EXPECT_EQ(DecodeXxLine(data.payload, data.count).view(), original) << n;
    }
    // A direct caller's short or strange payload still gives exactly the count: missing and strange
    // characters are worth 0.
    EXPECT_EQ(DecodeXxLine("Eq", 3).view(), std::string("C`\0", 3));
    EXPECT_EQ(DecodeXxLine("Eq3!", 3).view(), "Ca@");
    EXPECT_EQ(DecodeXxLine("", 200).size, 200u);
    EXPECT_EQ(DecodeXxLine("Eq3o", 0).size, 0u);
}

TEST(XxLineRules, AlphabetOfFirstLineTellsTheAlphabetsApart) {
    const struct {
        std::string line;
        MemberAlphabet alphabet;
    } cases[] = {
        {"h" + std::string(60, 'k'), MemberAlphabet::kXx},
        {"M" + std::string(60, 'A'), MemberAlphabet::kUu},  // valid XX (count 24) too, but UU's length
        {"1EQ3O", MemberAlphabet::kXx},                     // a short XX line without lower case
        {"1EQ3O+", MemberAlphabet::kUu},                    // not exactly XX's length
        {"#0V%T", MemberAlphabet::kUu},
        {"`", MemberAlphabet::kUu},
        {"+", MemberAlphabet::kXx},  // an empty XX member's closing line
        {"Here is the file:", MemberAlphabet::kNeither},
        {"", MemberAlphabet::kNeither},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlphabetOfFirstLine(c.line), c.alphabet) << c.line;
    }
}

// Members of every short size, where a line is least likely to hold a lower-case letter: GNU's UU
// lines are always UU, our XX lines always XX.
TEST(XxLineRules, AlphabetOfFirstLineNeverMistakesRealLines) {
    std::mt19937 random(52);
    for (int round = 0; round < 60; ++round) {
        const std::size_t size = round < 50 ? static_cast<std::size_t>(round) + 1 : 45 + random() % 200;
        // Bytes of few bits make lines of few distinct characters, the likeliest to pass for the other.
        std::string bytes = RandomBytes(size, static_cast<std::uint32_t>(round));
        for (char& c : bytes) {
            c = static_cast<char>(round % 2 ? c & 0x0F : c);
        }
        const std::string uu = GnuUuencode("x.bin", bytes);
        const std::size_t first = uu.find('\n') + 1;
        const std::string uuLine = uu.substr(first, uu.find('\n', first) - first);
        EXPECT_EQ(AlphabetOfFirstLine(uuLine), MemberAlphabet::kUu) << uuLine;
        const std::string xxLine = EncodeXxLine(std::string_view(bytes).substr(0, 45));
        EXPECT_EQ(AlphabetOfFirstLine(xxLine), MemberAlphabet::kXx) << xxLine;
    }
}

}  // namespace
}  // namespace quenbrix::test
