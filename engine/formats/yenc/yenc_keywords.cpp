/*
 * Turns the keyword lines of yEnc data into numbers and a name, works out which bytes of the file
 * a part covers, and compares what was decoded with what the end line states. The parsers check
 * the line's keyword first, then walk its key=value pairs and store each number with a state, so
 * that a missing value and an unreadable one stay distinct. PlaceYencPart combines the begin and
 * part lines into a placement, and CheckYencEnd needs that placement next to the parsed end line.
 * No state is kept between calls.
 */
#include "formats/yenc/yenc_keywords.h"

namespace quenbrix {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Without a CR or LF the search gives npos, and substr then keeps the whole line.
std::string_view WithoutLineEnd(std::string_view line) {
    return line.substr(0, line.find_first_of("\r\n"));
}

YencNumber Malformed() {
    return {YencNumber::State::kMalformed, 0};
}

// An empty value gives a default YencNumber, not a malformed one, so "size=" differs from
// "size=x".
YencNumber ParseDecimal(std::string_view digits) {
    if (digits.empty()) {
        return {};
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return Malformed();  // a sign, a dot, a letter: no number we can trust
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the value can neither pass the limit nor wrap. Were the
        // limit 100, a value of 10 would accept the digit 0 (10 <= 100 / 10) but refuse 1 (10 > 99
        // / 10 = 9).
        if (value > (kMaxYencNumber - digit) / 10) {
            return Malformed();
        }
        value = value * 10 + digit;
    }
    return {YencNumber::State::kValid, value};
}

YencNumber ParseHex(std::string_view digits) {
    if (digits.empty()) {
        return {};
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return Malformed();
        }
        value = value << 4 | digit;
        // The value was at most 32 bits wide before the shift, so 64 bits hold the result and the
        // test is exact. Leading zeros cost nothing: "00000000ff" is 255.
        if (value > 0xFFFFFFFF) {
            return Malformed();
        }
    }
    return {YencNumber::State::kValid, value};
}

// The first value given for a key counts.
void Keep(YencNumber& field, YencNumber parsed) {
    // A malformed first value holds its place too: "size=x size=5" stays malformed.
    if (field.state == YencNumber::State::kAbsent) {
        field = parsed;
    }
}

// Calls take(key, value, rest) for each blank-separated key=value after the line's keyword, where
// `rest` is the line from the value to its end; stops when take returns false.
template <class Take>
void ForEachKey(std::string_view line, Take take) {
    line = WithoutLineEnd(line);
    std::size_t at = 0;
    // Skips the keyword itself, which holds no key.
    while (at < line.size() && !IsBlank(line[at])) {
        ++at;
    }
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) {
            ++at;
        }
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) {
            ++end;
        }
        const std::string_view token = line.substr(at, end - at);
        const std::size_t equals = token.find('=');
        // Words without "=" are passed over, as is the empty word that blanks at the line's end
        // leave. The split is at the first "=", so a value may hold more of them.
        if (equals != std::string_view::npos &&
            !take(token.substr(0, equals), token.substr(equals + 1), line.substr(at + equals + 1))) {
            return;
        }
        at = end;
    }
}

}  // namespace

YencKeyword KeywordOf(std::string_view line) {
    if (line.substr(0, 2) != "=y") {
        return YencKeyword::kNone;
    }
    // The whole word has to match, case included: "=ybeginx" is kOther, not kBegin.
    const std::string_view word = line.substr(0, line.find_first_of(" \t\r\n"));
    if (word == "=ybegin") {
        return YencKeyword::kBegin;
    }
    if (word == "=ypart") {
        return YencKeyword::kPart;
    }
    if (word == "=yend") {
        return YencKeyword::kEnd;
    }
    return YencKeyword::kOther;
}

YencBegin ParseYencBegin(std::string_view line) {
    YencBegin begin;
    if (KeywordOf(line) != YencKeyword::kBegin) {
        return begin;
    }
    ForEachKey(line, [&begin](std::string_view key, std::string_view value, std::string_view rest) {
        // Everything behind "name=" belongs to the name, blanks and further pairs included:
        // "name=a size=5" gives the name "a size=5" and sets no size.
        if (key == "name") {
            begin.name = rest;
            return false;  // the name is the rest of the line, whatever it holds
        }
        if (key == "part") {
            Keep(begin.part, ParseDecimal(value));
        } else if (key == "total") {
            Keep(begin.total, ParseDecimal(value));
        } else if (key == "line") {
            Keep(begin.line, ParseDecimal(value));
        } else if (key == "size") {
            Keep(begin.size, ParseDecimal(value));
        }
        return true;
    });
    return begin;
}

YencPart ParseYencPart(std::string_view line) {
    YencPart part;
    if (KeywordOf(line) != YencKeyword::kPart) {
        return part;
    }
    ForEachKey(line, [&part](std::string_view key, std::string_view value, std::string_view) {
        if (key == "begin") {
            Keep(part.begin, ParseDecimal(value));
        } else if (key == "end") {
            Keep(part.end, ParseDecimal(value));
        }
        return true;
    });
    return part;
}

YencEnd ParseYencEnd(std::string_view line) {
    YencEnd end;
    if (KeywordOf(line) != YencKeyword::kEnd) {
        return end;
    }
    ForEachKey(line, [&end](std::string_view key, std::string_view value, std::string_view) {
        if (key == "size") {
            Keep(end.size, ParseDecimal(value));
        } else if (key == "part") {
            Keep(end.part, ParseDecimal(value));
        } else if (key == "pcrc32") {
            Keep(end.pcrc32, ParseHex(value));
        } else if (key == "crc32") {
            Keep(end.crc32, ParseHex(value));
        }
        return true;
    });
    return end;
}

// `part` is null for a member without a part line. The result counts from 0, while the part line's
// begin and end count from 1 and are both inclusive.
YencPlacement PlaceYencPart(const YencBegin& begin, const YencPart* part) {
    using Problem = YencPlacement::Problem;
    if (!begin.size.Valid()) {
        return {Problem::kNoSize};
    }
    const std::uint64_t size = begin.size.value;
    if (part == nullptr) {
        // Only a member that is a whole file may go without `=ypart`: the bytes of any other part would
        // land at the start of the file.
        const bool malformed = begin.part.state == YencNumber::State::kMalformed ||
                               begin.total.state == YencNumber::State::kMalformed;
        // A first part of several is split as well: part=1 total=2 is refused, part=1 total=1 is
        // not.
        const bool split =
            (begin.part.Valid() && begin.part.value > 1) || (begin.total.Valid() && begin.total.value > 1);
        if (malformed || split) {
            return {Problem::kNoRange};
        }
        return {Problem::kNone, 0, size};
    }
    // A begin of 0 has to be refused here, or the subtraction of 1 below would wrap around.
    if (!part->begin.Valid() || !part->end.Valid() || part->begin.value == 0) {
        return {Problem::kNoRange};
    }
    if (part->begin.value > part->end.value) {
        return {Problem::kBeginAfterEnd};
    }
    if (part->end.value > size) {
        return {Problem::kEndBeyondSize};
    }
    // begin=101 end=200 gives start 100 and length 100. The checks above keep both subtractions
    // from wrapping.
    return {Problem::kNone, part->begin.value - 1, part->end.value - part->begin.value + 1};
}

YencVerdict CheckYencEnd(const YencEnd& end, const YencPlacement& placement, std::uint64_t decodedSize,
                         std::uint32_t partCrc, std::optional<std::uint32_t> fileCrc) {
    // Merges several comparisons into one check: a failure sticks, and a pass is recorded only
    // where nothing was before. With a placement of 100 bytes, 100 decoded and size=99 on the end
    // line, the size passes first and then fails.
    auto compare = [](YencCheck& check, bool same) {
        if (!same) {
            check = YencCheck::kFailed;
        } else if (check == YencCheck::kNotGiven) {
            check = YencCheck::kPassed;
        }
    };
    YencVerdict verdict;
    if (placement.problem == YencPlacement::Problem::kNone) {
        compare(verdict.size, decodedSize == placement.length);
    }
    // Absent and malformed numbers are both skipped, so an unreadable value on the end line does
    // not fail a check.
    if (end.size.Valid()) {
        compare(verdict.size, decodedSize == end.size.value);
    }
    if (end.pcrc32.Valid()) {
        compare(verdict.crc, partCrc == end.pcrc32.value);
    }
    // Without a CRC of the whole file this comparison is left out, and the result from pcrc32
    // stands alone.
    if (end.crc32.Valid() && fileCrc.has_value()) {
        compare(verdict.crc, *fileCrc == end.crc32.value);
    }
    return verdict;
}

}  // namespace quenbrix
