// The keyword lines of a yEnc member: `=ybegin` opens it (and names the file), `=ypart` places a part of
// a file split over several posts, `=yend` closes it with the size and the CRC-32 to check. Keys come
// as key=value separated by spaces, in any order, except that `name=` on a `=ybegin` line takes the rest
// of the line. Parsing is lenient: unknown keys are ignored, a CR or LF ends the line, the first value
// given for a key counts, and a key that is missing or has no value is absent. No number is trusted: one
// that is negative, not a number or too large is reported as malformed, and PlaceYencPart and
// CheckYencEnd say what the numbers allow before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quenbrix {

enum class YencKeyword : std::uint8_t {
    kNone,   // the line does not begin with "=y"
    kBegin,  // "=ybegin", then a space or the end of the line
    kPart,   // "=ypart", likewise
    kEnd,    // "=yend", likewise
    kOther   // any other line that begins with "=y"
};

YencKeyword KeywordOf(std::string_view line);

// The largest size or offset taken: anything a file's offsets can reach.
inline constexpr std::uint64_t kMaxYencNumber = 0x7FFFFFFFFFFFFFFF;

struct YencNumber {
    enum class State : std::uint8_t { kAbsent, kMalformed, kValid };
    State state = State::kAbsent;
    // Only for a valid number: at most kMaxYencNumber, or 0xFFFFFFFF for a CRC.
    std::uint64_t value = 0;

    bool Valid() const { return state == State::kValid; }
};

struct YencBegin {
    YencNumber part;
    YencNumber total;
    YencNumber line;
    YencNumber size;
    // The rest of the line after "name=", spaces included, without the line end; absent when the line
    // has no `name=` key. Points into the line given to ParseYencBegin.
    std::optional<std::string_view> name;
};

struct YencPart {
    YencNumber begin;
    YencNumber end;
};

struct YencEnd {
    YencNumber size;
    YencNumber part;
    // Hexadecimal, at most 0xFFFFFFFF.
    YencNumber pcrc32;
    YencNumber crc32;
};

// Decimal numbers for part=, total=, line=, size=; everything absent unless the line is a `=ybegin`
// line (KeywordOf gives kBegin).
YencBegin ParseYencBegin(std::string_view line);
// begin= and end= of a `=ypart` line; both absent for any other line.
YencPart ParseYencPart(std::string_view line);
// size= and part= decimal, pcrc32= and crc32= hexadecimal, of a `=yend` line; all absent for any other.
YencEnd ParseYencEnd(std::string_view line);

// Where the bytes of a member (or of one part of a file) go in the file, as far as its numbers allow.
struct YencPlacement {
    enum class Problem : std::uint8_t {
        kNone,
        kNoSize,         // `=ybegin` has no valid size=
        kNoRange,        // a part without a valid begin= (from 1) and end=, or a later part without `=ypart`
        kBeginAfterEnd,  // begin= lies behind end=
        kEndBeyondSize   // end= lies behind the file's size=
    };
    Problem problem = Problem::kNone;
    // Only without a problem: the offset of the first byte (begin= minus 1, or 0), and how many bytes
    // the member or part holds (end= - begin= + 1, or size=).
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// `part` is the `=ypart` line's values, or null when the member has none. Without one the member is the
// whole file, unless its `=ybegin` says it is a part other than the first of several (part= above 1, or
// total= above 1).
YencPlacement PlaceYencPart(const YencBegin& begin, const YencPart* part);

enum class YencCheck : std::uint8_t { kNotGiven, kPassed, kFailed };

struct YencVerdict {
    YencCheck size = YencCheck::kNotGiven;
    YencCheck crc = YencCheck::kNotGiven;
};

// What the `=yend` line and the placement say about the bytes decoded for a member or part. The size
// fails when `decodedSize` differs from the placement's length (for a placement without a problem) or
// from the `=yend` size=; the CRC fails when pcrc32= differs from `partCrc`, or crc32= from `fileCrc`,
// the CRC of the whole file, which the caller passes when it has it (for a member that is the whole file,
// `partCrc` again; for a split file, after its last part). A check passes when something was compared
// and nothing differed; malformed values are not compared.
YencVerdict CheckYencEnd(const YencEnd& end, const YencPlacement& placement, std::uint64_t decodedSize,
                         std::uint32_t partCrc, std::optional<std::uint32_t> fileCrc);

}  // namespace quenbrix
