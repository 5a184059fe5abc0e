#include "formats/xx/xx_line_rules.h"

#include <algorithm>
#include <array>
#include <optional>

#include "simd/byte_scan.h"

namespace quenbrix {

namespace {

// A flag above the six value bits marks a character outside the alphabet, so that OR-ing the table
// entries of a whole line tells in one test whether all of them belong.
constexpr std::uint8_t kNotXx = 0x40;

constexpr std::array<std::uint8_t, 256> MakeXxValues() {
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotXx);
    for (std::size_t i = 0; i < kXxAlphabet.size(); ++i) {
        values[static_cast<unsigned char>(kXxAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> kXxValues = MakeXxValues();

inline std::uint8_t XxValue(char c) {
    return kXxValues[static_cast<unsigned char>(c)];
}

std::optional<DataLine> XxData(std::string_view line) {
    if (line.empty() || (XxValue(line.front()) & kNotXx)) {
        return std::nullopt;
    }
    const std::uint8_t count = XxValue(line.front());
    const std::size_t chars = XxCharsFor(count);
    if (line.size() - 1 < chars) {
        return std::nullopt;
    }
    const std::string_view payload = line.substr(1, chars);
    unsigned flags = 0;
    for (const char c : payload) {
        flags |= XxValue(c);
    }
    if (flags & kNotXx) {
        return std::nullopt;
    }
    return DataLine{static_cast<std::int16_t>(count), payload};
}

}  // namespace

DataLine ParseXxDataLine(std::string_view line) {
    return XxData(line).value_or(DataLine{});
}

DecodedLine DecodeXxLine(std::string_view payload, std::int16_t count) {
    DecodedLine out;
    out.size = 0;
    if (count <= 0) {
        return out;
    }
    const std::size_t bytes = std::min<std::size_t>(static_cast<std::size_t>(count), out.bytes.size());
    const std::size_t groups = (bytes + 2) / 3;
    // Every group reads four characters: a short payload is made up with "+", worth 0.
    std::array<char, 4 * 85> chars;
    chars.fill('+');
    std::copy_n(payload.data(), std::min(payload.size(), 4 * groups), chars.data());
    for (std::size_t g = 0; g < groups; ++g) {
        const char* in = chars.data() + 4 * g;
        const unsigned group = (XxValue(in[0]) & 63u) << 18 | (XxValue(in[1]) & 63u) << 12 |
                               (XxValue(in[2]) & 63u) << 6 | (XxValue(in[3]) & 63u);
        out.bytes[3 * g] = static_cast<char>(group >> 16);
        out.bytes[3 * g + 1] = static_cast<char>(group >> 8);
        out.bytes[3 * g + 2] = static_cast<char>(group);
    }
    out.size = bytes;
    return out;
}

MemberAlphabet AlphabetOfFirstLine(std::string_view line) {
    const std::optional<DataLine> xx = XxData(line);
    const bool uu = !line.empty() && !HasLowerAscii(line.data(), line.size());
    if (xx.has_value() && !uu) {
        return MemberAlphabet::kXx;
    }
    if (xx.has_value()) {
        // Read as UU, a line exactly as long as the XX count needs is always cut short (see the header).
        return line.size() - 1 == xx->payload.size() ? MemberAlphabet::kXx : MemberAlphabet::kUu;
    }
    return uu ? MemberAlphabet::kUu : MemberAlphabet::kNeither;
}

}  // namespace quenbrix
