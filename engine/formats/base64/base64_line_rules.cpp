#include "formats/base64/base64_line_rules.h"

#include <algorithm>
#include <cstring>

#include "formats/base64/base64_decoders.h"

namespace quenbrix {

namespace {

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view WithoutBlanks(std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && IsBlank(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

inline bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Chosen once at start-up rather than behind a guard that every call would test.
const decoders::Base64Decoder kDecode = decoders::BestBase64Decoder();

}  // namespace

bool IsBase64End(std::string_view line) {
    return WithoutBlanks(line) == "====";
}

DecodedLine DecodeBase64Line(std::string_view line) {
    line = WithoutBlanks(line.substr(0, decoders::kMaxBase64Chars));
    DecodedLine out;
    // The usual line has no padding: decoded whole, and checked on the way.
    if (kDecode(line, out)) {
        return out;
    }
    // Otherwise the data ends at the first "=", and the line counts only if all behind it is the alphabet
    // or more "=".
    const std::size_t pad = line.find('=');
    const std::string_view rest = pad == std::string_view::npos ? std::string_view() : line.substr(pad);
    if (pad == std::string_view::npos ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c == '=' || IsBase64Char(c); }) ||
        !kDecode(line.substr(0, pad), out)) {
        out.size = 0;
    }
    return out;
}

}  // namespace quenbrix
