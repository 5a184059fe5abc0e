// Fuzz target: the XX line rules on arbitrary bytes, on the line as it is and mapped into the alphabet
// (so that most such lines are data). ParseXxDataLine and DecodeXxLine are compared with a model that
// looks each character up in the alphabet and reads the values as one stream of bits;
// AlphabetOfFirstLine with the rule written out from the counts and lengths of both alphabets.
//
// Input: byte 0 chooses a count for DecodeXxLine (its value minus 32, so -32 to 223); the rest is a line.
#include <algorithm>
#include <string>

#include "formats/xx/xx_line_rules.h"
#include "fuzz_support.h"
#include "io/file_buffer.h"

namespace quenbrix::fuzz {
namespace {

int ModelValue(char c) {
    const std::size_t at = kXxAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool ModelIsXx(std::string_view line) {
    if (line.empty() || ModelValue(line[0]) < 0) {
        return false;
    }
    const std::size_t needs = static_cast<std::size_t>(ModelValue(line[0]) + 2) / 3 * 4;
    const std::string_view rest = line.substr(1);
    return rest.size() >= needs &&
           std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(needs),
                       [](char c) { return ModelValue(c) >= 0; });
}

// `count` bytes from the six-bit values, missing and strange characters worth 0.
std::string ModelDecode(std::string_view payload, int count) {
    std::string bytes;
    unsigned bits = 0;
    int held = 0;
    for (std::size_t i = 0; static_cast<int>(bytes.size()) < std::min(count, 255); ++i) {
        const int v = i < payload.size() ? ModelValue(payload[i]) : 0;
        bits = (bits << 6 | static_cast<unsigned>(std::max(v, 0))) & 0xFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>(bits >> held);
        }
    }
    return bytes;
}

MemberAlphabet ModelAlphabet(std::string_view line) {
    const bool uu =
        !line.empty() && std::none_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!ModelIsXx(line)) {
        return uu ? MemberAlphabet::kUu : MemberAlphabet::kNeither;
    }
    if (!uu) {
        return MemberAlphabet::kXx;
    }
    const std::size_t xxNeeds = static_cast<std::size_t>(ModelValue(line[0]) + 2) / 3 * 4;
    const std::size_t uuNeeds =
        static_cast<std::size_t>(static_cast<unsigned char>(line[0]) - 32 + 2) / 3 * 4;
    FUZZ_CHECK(xxNeeds < uuNeeds, "a count character worth no more under UU");
    return line.size() - 1 == xxNeeds ? MemberAlphabet::kXx : MemberAlphabet::kUu;
}

void CheckLine(std::string_view line, int count) {
    const DataLine data = ParseXxDataLine(line);
    if (ModelIsXx(line)) {
        const int n = ModelValue(line[0]);
        FUZZ_CHECK(data.count == n, "count %d for %d", data.count, n);
        FUZZ_CHECK(data.payload == line.substr(1, static_cast<std::size_t>(n + 2) / 3 * 4), "payload");
        const DecodedLine bytes = DecodeXxLine(data.payload, data.count);
        FUZZ_CHECK(bytes.view() == ModelDecode(data.payload, n), "decoded line differs from the model");
    } else {
        FUZZ_CHECK(data.count == 0 && data.payload.empty(), "a line that is not XX data gave count %d",
                   data.count);
    }
    const DecodedLine direct = DecodeXxLine(line, static_cast<std::int16_t>(count));
    FUZZ_CHECK(direct.size == static_cast<std::size_t>(std::clamp(count, 0, 255)), "%zu bytes for %d",
               direct.size, count);
    FUZZ_CHECK(direct.view() == ModelDecode(line, count), "direct decoding differs from the model");
    FUZZ_CHECK(AlphabetOfFirstLine(line) == ModelAlphabet(line), "AlphabetOfFirstLine differs from the rule");
}

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    using namespace quenbrix::fuzz;
    InputReader input(data, size);
    const int count = input.Byte() - 32;
    const std::string_view line = input.Rest().substr(0, kMaxLineLength);
    CheckLine(line, count);
    std::string mapped(line);
    for (char& c : mapped) {
        const auto code = static_cast<unsigned char>(c);
        c = code % 67 < 64 ? kXxAlphabet[code % 67] : "M `"[code % 67 - 64];
    }
    CheckLine(mapped, count);
    return 0;
}
