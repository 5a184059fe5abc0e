// Fuzz target: the yEnc data decoder, the keyword lines and the CRC-32 on arbitrary bytes. The plain
// decoder is compared with a model that takes the text a line at a time, as the format describes it;
// every vector decoder must give the plain decoder's bytes, stop and state however the text is cut into
// blocks. The keyword parsers are compared with a model that splits the line its own way, and whatever
// they give, a placement stays inside the file. Every CRC path must agree, and combining the CRCs of
// two pieces must give the CRC of both.
//
// Input: byte 0 chooses the state the decoder starts in and whether the text is cut before the vector
// decoders see it; bytes 1 and 2 where the cuts go; the rest is the text.
#include <optional>
#include <string>
#include <vector>

#include "formats/uu/group_decoders.h"
#include "formats/yenc/yenc_decoders.h"
#include "formats/yenc/yenc_keywords.h"
#include "fuzz_support.h"
#include "simd/crc32.h"

namespace quenbrix::fuzz {
namespace {

struct Outcome {
    std::string bytes;
    std::size_t consumed = 0;
    bool ended = false;
    YencState state = YencState::kLineStart;

    bool operator==(const Outcome&) const = default;
};

// Lines end at each CR or LF; a line that begins with "=y" ends the data; one that begins with ".." loses
// its first "."; in the rest every character is minus 42, and an "=" takes the next character of its
// line minus 106, or nothing at the line's end.
Outcome Model(std::string_view text) {
    Outcome outcome;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (line.substr(0, 2) == "=y") {
            outcome.consumed = start + 1;
            outcome.ended = true;
            return outcome;
        }
        if (line.substr(0, 2) == "..") {
            line.remove_prefix(1);
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '=') {
                outcome.bytes += static_cast<char>(line[i] - 42);
            } else if (i + 1 < line.size()) {
                outcome.bytes += static_cast<char>(line[++i] - 106);
            }
        }
        start = end + 1;
    }
    outcome.consumed = text.size();
    return outcome;
}

Outcome Decode(decoders::YencDecoder decode, std::string_view text, const std::vector<std::size_t>& cuts,
               YencState state) {
    Outcome outcome;
    outcome.state = state;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(text.size());
    for (const std::size_t to : ends) {
        // A block of its own, so that a decoder reading beyond it is seen by the address sanitizer.
        const std::vector<char> block(text.begin() + static_cast<std::ptrdiff_t>(from),
                                      text.begin() + static_cast<std::ptrdiff_t>(to));
        std::vector<char> out(block.size());
        const YencBlockResult r = decode(outcome.state, block.data(), block.size(), out.data());
        FUZZ_CHECK(r.written <= r.consumed && r.consumed <= block.size(), "wrote %zu for %zu of %zu",
                   r.written, r.consumed, block.size());
        outcome.bytes.append(out.data(), r.written);
        outcome.consumed = from + r.consumed;
        if (r.ended) {
            outcome.ended = true;
            break;
        }
        FUZZ_CHECK(r.consumed == block.size(), "stopped at %zu of %zu without an end", r.consumed,
                   block.size());
        from = to;
    }
    if (outcome.ended) {
        // The "=" is the byte before, or the one the starting state holds.
        const bool equalsBefore =
            outcome.consumed > 0 ? text[outcome.consumed - 1] == '=' : state == YencState::kLineStartEscape;
        FUZZ_CHECK(text[outcome.consumed] == 'y' && equalsBefore, "stopped at %zu, not behind a =y",
                   outcome.consumed);
    }
    return outcome;
}

void CheckDecoders(std::string_view text, YencState start, const std::vector<std::size_t>& cuts) {
    const Outcome whole = Decode(decoders::DecodeYencPlain, text, {}, start);
    if (start == YencState::kLineStart) {
        Outcome model = Model(text);
        model.state = whole.state;  // the model keeps no state: compare what it does give
        FUZZ_CHECK(whole == model, "the plain decoder gave %zu bytes (consumed %zu), the model %zu (%zu)",
                   whole.bytes.size(), whole.consumed, model.bytes.size(), model.consumed);
    }
    FUZZ_CHECK(Decode(decoders::DecodeYencPlain, text, cuts, start) == whole,
               "cut blocks decode differently");
    const decoders::YencDecoder vectors[] = {
        decoders::HasSsse3() ? decoders::DecodeYencSsse3 : nullptr,
        decoders::HasAvx2() ? decoders::DecodeYencAvx2 : nullptr,
        decoders::HasAvx512Vbmi2() ? decoders::DecodeYencAvx512 : nullptr,
    };
    for (const decoders::YencDecoder decode : vectors) {
        if (decode != nullptr) {
            FUZZ_CHECK(Decode(decode, text, cuts, start) == whole,
                       "a vector decoder differs from the plain one");
        }
    }
}

// The keyword lines split on blanks by find_first_of, numbers read digit by digit with a limit.
YencNumber ModelNumber(std::string_view value, bool hex) {
    if (value.empty()) {
        return {};
    }
    const std::string_view digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
    const std::uint64_t limit = hex ? 0xFFFFFFFF : kMaxYencNumber;
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t n = 0;
    for (const char c : value) {
        const std::size_t at = digits.find(c);
        if (at == std::string_view::npos) {
            return {YencNumber::State::kMalformed, 0};
        }
        const std::uint64_t d = at < 16 ? at : at - 6;
        if (n > (limit - d) / base) {
            return {YencNumber::State::kMalformed, 0};
        }
        n = n * base + d;
    }
    return {YencNumber::State::kValid, n};
}

bool Same(const YencNumber& a, const YencNumber& b) {
    return a.state == b.state && a.value == b.value;
}

// The value of the first `key=` token after the keyword. On a `=ybegin` line (`name` given) a `name=`
// token takes the rest of the line, keys and all.
YencNumber ModelKey(std::string_view line, std::string_view key, bool hex,
                    std::optional<std::string_view>* name = nullptr) {
    line = line.substr(0, line.find_first_of("\r\n"));
    std::size_t at = line.find_first_of(" \t");
    YencNumber found;
    while (at != std::string_view::npos && at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        const std::string_view token = line.substr(start, end - start);
        const std::size_t equals = token.find('=');
        if (name != nullptr && token.substr(0, 5) == "name=") {
            *name = line.substr(start + 5);
            break;
        }
        if (equals != std::string_view::npos && token.substr(0, equals) == key &&
            found.state == YencNumber::State::kAbsent) {
            found = ModelNumber(token.substr(equals + 1), hex);
        }
        at = end;
    }
    return found;
}

void CheckKeywords(std::string_view rest) {
    const std::string begin = "=ybegin " + std::string(rest);
    const YencBegin b = ParseYencBegin(begin);
    std::optional<std::string_view> name;
    std::optional<std::string_view> ignored;
    FUZZ_CHECK(Same(b.size, ModelKey(begin, "size", false, &name)), "size= of =ybegin");
    FUZZ_CHECK(Same(b.part, ModelKey(begin, "part", false, &ignored)), "part= of =ybegin");
    FUZZ_CHECK(Same(b.total, ModelKey(begin, "total", false, &ignored)), "total= of =ybegin");
    FUZZ_CHECK(Same(b.line, ModelKey(begin, "line", false, &ignored)), "line= of =ybegin");
    FUZZ_CHECK(b.name == name, "name= of =ybegin");

    const std::string part = "=ypart " + std::string(rest);
    const YencPart p = ParseYencPart(part);
    FUZZ_CHECK(Same(p.begin, ModelKey(part, "begin", false)) && Same(p.end, ModelKey(part, "end", false)),
               "=ypart");
    const std::string end = "=yend " + std::string(rest);
    const YencEnd e = ParseYencEnd(end);
    FUZZ_CHECK(Same(e.size, ModelKey(end, "size", false)) && Same(e.part, ModelKey(end, "part", false)) &&
                   Same(e.pcrc32, ModelKey(end, "pcrc32", true)) &&
                   Same(e.crc32, ModelKey(end, "crc32", true)),
               "=yend");

    for (const YencPlacement placement : {PlaceYencPart(b, &p), PlaceYencPart(b, nullptr)}) {
        if (placement.problem == YencPlacement::Problem::kNone) {
            FUZZ_CHECK(b.size.Valid() && placement.length <= b.size.value &&
                           placement.offset <= b.size.value - placement.length,
                       "a placement outside the file");
        }
        CheckYencEnd(e, placement, rest.size(), 0, std::nullopt);
    }
}

void CheckCrc(std::string_view text, std::size_t split) {
    const std::uint32_t slicing = crc::Crc32Slicing(0, text.data(), text.size());
    if (crc::HasClmul()) {
        FUZZ_CHECK(crc::Crc32Clmul(0, text.data(), text.size()) == slicing, "the carry-less CRC differs");
    }
    const std::string_view a = text.substr(0, split);
    const std::string_view b = text.substr(a.size());
    FUZZ_CHECK(Crc32Combine(Crc32(0, a.data(), a.size()), Crc32(0, b.data(), b.size()), b.size()) == slicing,
               "combined CRC differs");
}

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    using namespace quenbrix::fuzz;
    InputReader input(data, size);
    const std::uint8_t control = input.Byte();
    const std::size_t cutA = input.Byte();
    const std::size_t cutB = input.Byte();
    const std::string_view text = input.Rest();

    const auto start = static_cast<YencState>(control % 5);
    std::vector<std::size_t> cuts;
    if (control & 0x80) {
        // A cut near the start, then one every cutB + 1 bytes: most fall inside steps of every width.
        for (std::size_t at = cutA % 70; at < text.size(); at += cutB + 1) {
            cuts.push_back(at);
        }
    }
    CheckDecoders(text, start, cuts);
    CheckKeywords(text.substr(0, 300));
    CheckCrc(text, cutA * 16 + cutB);
    return 0;
}
