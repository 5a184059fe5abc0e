// The yEnc keyword lines as real posts write them, numbers that must not be trusted, where a part may
// be written, and the size and CRC checks of `=yend`.
#include <gtest/gtest.h>

#include <string>

#include "formats/yenc/yenc_keywords.h"

namespace quenbrix::test {
namespace {

using State = YencNumber::State;

// "absent", "bad" or the number.
std::string Show(const YencNumber& n) {
    // The value is read only in the remaining state, so an expected column can hold all three
    // outcomes as text: neither word can be mistaken for a number, and a number of 0 stays
    // distinct from a missing one.
    return n.state == State::kAbsent      ? "absent"
           : n.state == State::kMalformed ? "bad"
                                          : std::to_string(n.value);
}

// A keyword ends at a blank, a tab, the line end or the end of the text. "=ybegin2" still starts
// with "=y", so it is kOther and not kBegin, while a leading blank or a capital Y makes the line
// no keyword line at all (kNone).
TEST(YencKeywords, KeywordOfNeedsTheWholeWord) {
    const struct {
        const char* line;
        YencKeyword keyword;
    } cases[] = {
        {"=ybegin line=128 size=1 name=a", YencKeyword::kBegin},
        {"=ybegin", YencKeyword::kBegin},
        {"=ybegin\r\n", YencKeyword::kBegin},
        {"=ypart\tbegin=1 end=2", YencKeyword::kPart},
        {"=yend size=1", YencKeyword::kEnd},
        {"=ybegin2 line=128", YencKeyword::kOther},
        {"=yendx", YencKeyword::kOther},
        {"=y", YencKeyword::kOther},
        {" =ybegin size=1", YencKeyword::kNone},
        {"=Ybegin size=1", YencKeyword::kNone},
        {"", YencKeyword::kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeywordOf(c.line), c.keyword) << c.line;
    }
}

// Since the name runs to the line end, "name=a size=9.bin size=5" yields no size. Only the CR LF
// is cut from a name; its blanks stay. Of two sizes, 7 then 8, the first counts. A sign or a
// trailing letter makes a number bad, but "total=" with nothing after it is absent. The largest
// number taken is 9223372036854775807; one more is bad. A line with another keyword gives nothing.
TEST(YencKeywords, BeginLineTakesItsKeysInAnyOrderAndTheNameToTheLineEnd) {
    const struct {
        std::string line;
        std::string part, total, lineLength, size;
        const char* name;  // null: absent
    } cases[] = {
        {"=ybegin line=128 size=123456 name=my picture.jpg", "absent", "absent", "128", "123456",
         "my picture.jpg"},
        {"=ybegin part=2 total=5 line=128 size=900 name= two  spaces \r\n", "2", "5", "128", "900",
         " two  spaces "},
        {"=ybegin name=a size=9.bin size=5", "absent", "absent", "absent", "absent", "a size=9.bin size=5"},
        {"=ybegin size=5 colour=blue name=", "absent", "absent", "absent", "5", ""},
        {"=ybegin  size=7  size=8\tline=64", "absent", "absent", "64", "7", nullptr},
        {"=ybegin size=-5 line=12a part=+1 total=", "bad", "absent", "bad", "bad", nullptr},
        {"=ybegin size=9223372036854775807 part=9223372036854775808", "bad", "absent", "absent",
         "9223372036854775807", nullptr},
        {"=ybegin size=99999999999999999999999 name=x", "absent", "absent", "absent", "bad", "x"},
        {"=ybegin xsize=5 size", "absent", "absent", "absent", "absent", nullptr},
        {"=yend size=5 name=x", "absent", "absent", "absent", "absent", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const YencBegin begin = ParseYencBegin(c.line);
        EXPECT_EQ(Show(begin.part), c.part);
        EXPECT_EQ(Show(begin.total), c.total);
        EXPECT_EQ(Show(begin.line), c.lineLength);
        EXPECT_EQ(Show(begin.size), c.size);
        // Must be an ASSERT: the dereference below is undefined on an empty optional. "name="
        // gives a name that is present but empty, which differs from null here.
        ASSERT_EQ(begin.name.has_value(), c.name != nullptr);
        if (c.name != nullptr) {
            EXPECT_EQ(*begin.name, c.name);
        }
    }
}

// Leading zeros do not count against a CRC's 32 bits: 00000000ded is 0xDED, 3565. Nine significant
// digits overflow and are bad, as is a "0x" prefix.
TEST(YencKeywords, PartAndEndLinesTakeDecimalOffsetsAndHexadecimalCrcs) {
    const YencPart part = ParseYencPart("=ypart begin=384001 end=768000\r\n");
    EXPECT_EQ(Show(part.begin), "384001");
    EXPECT_EQ(Show(part.end), "768000");
    EXPECT_EQ(Show(ParseYencPart("=ypart end=5").begin), "absent");

    const struct {
        const char* line;
        // The CRC columns are decimal because Show prints the parsed value, so crc32=abc is
        // expected as 2748.
        std::string size, partNumber, pcrc32, crc32;
    } cases[] = {
        {"=yend size=384000 part=2 pcrc32=0a1b2c3d crc32=FFFFFFFF", "384000", "2", "169552957", "4294967295"},
        {"=yend size=5 crc32=00000000ded", "5", "absent", "absent", "3565"},
        {"=yend pcrc32=123456789 crc32=0x12", "absent", "absent", "bad", "bad"},
        {"=yend crc32=abc\r", "absent", "absent", "absent", "2748"},
        {"=ybegin size=5 crc32=1", "absent", "absent", "absent", "absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const YencEnd end = ParseYencEnd(c.line);
        EXPECT_EQ(Show(end.size), c.size);
        EXPECT_EQ(Show(end.part), c.partNumber);
        EXPECT_EQ(Show(end.pcrc32), c.pcrc32);
        EXPECT_EQ(Show(end.crc32), c.crc32);
    }
}

// The line counts bytes from 1 and includes its end: begin=401 end=800 becomes offset 400, length
// 800 - 401 + 1 = 400. A begin of 0 has no offset before it and is refused. A missing or bad size
// is reported before any range problem. Without =ypart, the whole file is taken only if part is
// absent, or is 1 with a total of 1 or none. An end too large to parse is kNoRange, not
// kEndBeyondSize.
TEST(YencKeywords, PlaceYencPartRefusesEveryRangeOutsideTheFile) {
    using Problem = YencPlacement::Problem;
    const struct {
        const char* begin;
        const char* part;  // null: no =ypart line
        Problem problem;
        std::uint64_t offset, length;
    } cases[] = {
        {"=ybegin line=128 size=1000 name=a", nullptr, Problem::kNone, 0, 1000},
        {"=ybegin part=1 line=128 size=1000 name=a", nullptr, Problem::kNone, 0, 1000},
        {"=ybegin part=1 total=1 size=0 name=a", nullptr, Problem::kNone, 0, 0},
        {"=ybegin part=2 total=3 size=1000 name=a", "=ypart begin=401 end=800", Problem::kNone, 400, 400},
        {"=ybegin part=3 total=3 size=1000 name=a", "=ypart begin=1000 end=1000", Problem::kNone, 999, 1},
        {"=ybegin line=128 name=a", nullptr, Problem::kNoSize, 0, 0},
        {"=ybegin size=-1 name=a", "=ypart begin=1 end=1", Problem::kNoSize, 0, 0},
        {"=ybegin part=2 size=1000 name=a", nullptr, Problem::kNoRange, 0, 0},
        {"=ybegin part=1 total=2 size=1000 name=a", nullptr, Problem::kNoRange, 0, 0},
        {"=ybegin part=x size=1000 name=a", nullptr, Problem::kNoRange, 0, 0},
        {"=ybegin part=2 size=1000 name=a", "=ypart begin=0 end=10", Problem::kNoRange, 0, 0},
        {"=ybegin part=2 size=1000 name=a", "=ypart end=10", Problem::kNoRange, 0, 0},
        {"=ybegin part=2 size=1000 name=a", "=ypart begin=-5 end=10", Problem::kNoRange, 0, 0},
        {"=ybegin part=2 size=1000 name=a", "=ypart begin=11 end=10", Problem::kBeginAfterEnd, 0, 0},
        {"=ybegin part=2 size=1000 name=a", "=ypart begin=1 end=1001", Problem::kEndBeyondSize, 0, 0},
        {"=ybegin part=2 size=1000 name=a", "=ypart begin=1 end=99999999999999999999", Problem::kNoRange, 0,
         0},
        {"=ybegin part=2 size=9223372036854775807 name=a", "=ypart begin=1 end=9223372036854775807",
         Problem::kNone, 0, 9223372036854775807},
    };
    for (const auto& c : cases) {
        // A null part is replaced by text first, since appending a null pointer to a string is
        // undefined.
        SCOPED_TRACE(std::string(c.begin) + " / " + (c.part ? c.part : "none"));
        const YencPart part = c.part ? ParseYencPart(c.part) : YencPart{};
        // The null pointer is what says there was no =ypart line; an empty YencPart would instead
        // mean a line without usable numbers.
        const YencPlacement placement = PlaceYencPart(ParseYencBegin(c.begin), c.part ? &part : nullptr);
        EXPECT_EQ(placement.problem, c.problem);
        // A refused placement must also carry offset 0 and length 0.
        EXPECT_EQ(placement.offset, c.offset);
        EXPECT_EQ(placement.length, c.length);
    }
}

// The decoded count must match both the placed length and the size in =yend, where each is known:
// size=99 with 99 bytes decoded still fails against a placement of 100. With neither known, the
// result is kNotGiven. For the CRC, one mismatch outweighs a match: pcrc32=1235 fails although
// crc32=abcd agrees.
TEST(YencKeywords, CheckYencEndFailsOnAnyDifferenceAndPassesOnlyWhatItCompared) {
    using C = YencCheck;
    const YencPlacement hundred{YencPlacement::Problem::kNone, 0, 100};
    const YencPlacement unplaced{YencPlacement::Problem::kNoSize, 0, 0};
    const struct {
        const char* end;
        // Refers to one of the two locals above, which therefore have to outlive the table.
        const YencPlacement& placement;
        std::uint64_t decoded;
        // With nullopt there is nothing to compare crc32 against, so that field alone gives
        // kNotGiven, not a failure.
        std::optional<std::uint32_t> fileCrc;
        C size, crc;
    } cases[] = {
        {"=yend size=100 crc32=0000abcd", hundred, 100, 0xABCD, C::kPassed, C::kPassed},
        {"=yend size=100 crc32=0000abcd", hundred, 100, 0xABCE, C::kPassed, C::kFailed},
        {"=yend size=100 crc32=0000abcd", hundred, 100, std::nullopt, C::kPassed, C::kNotGiven},
        {"=yend size=100 part=1 pcrc32=1234 crc32=abcd", hundred, 100, 0xABCD, C::kPassed, C::kPassed},
        {"=yend size=100 part=1 pcrc32=1235 crc32=abcd", hundred, 100, 0xABCD, C::kPassed, C::kFailed},
        {"=yend size=99 crc32=abcd", hundred, 99, 0xABCD, C::kFailed, C::kPassed},
        {"=yend size=100", hundred, 99, std::nullopt, C::kFailed, C::kNotGiven},
        {"=yend", hundred, 100, 0xABCD, C::kPassed, C::kNotGiven},
        {"=yend size=5", unplaced, 5, std::nullopt, C::kPassed, C::kNotGiven},
        {"=yend size=-5 pcrc32=xyz", unplaced, 5, 0x1234, C::kNotGiven, C::kNotGiven},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.end << " decoded " << c.decoded);
        // The part's CRC is 0x1234 in every case, so pcrc32=1234 is the matching value, while
        // crc32 is held against fileCrc.
        const YencVerdict verdict =
            CheckYencEnd(ParseYencEnd(c.end), c.placement, c.decoded, 0x1234, c.fileCrc);
        EXPECT_EQ(verdict.size, c.size);
        EXPECT_EQ(verdict.crc, c.crc);
    }
}

}  // namespace
}  // namespace quenbrix::test
