// The decoders behind DecodeBase64Line. `DecodeBase64Plain` is the rule written out one character at a
// time; the vector decoders must give the same bytes and the same verdict for every input. The widest
// one the processor can run is chosen once at start-up.
//
// Each decoder takes base64 characters without padding or blanks and fills `out`: every four characters
// give three bytes, a last two or three give one or two, a last single one gives none (its six bits make
// no whole byte). It returns false when a character lies outside the alphabet A-Z a-z 0-9 + /, and `out`
// is then not to be used. Only the first 255 characters are looked at, as many as a line holds.
#pragma once

#include <string_view>

#include "formats/uu/uu_line_rules.h"

namespace quenbrix::decoders {

// Characters a base64 decoder looks at: as many as the longest line the file buffer hands out.
inline constexpr std::size_t kMaxBase64Chars = 255;

using Base64Decoder = bool (*)(std::string_view data, DecodedLine& out);

bool DecodeBase64Plain(std::string_view data, DecodedLine& out);

// 16 (SSSE3) or 32 (AVX2) characters per step, the rest by the plain rule. Call only when HasSsse3 or
// HasAvx2 (group_decoders.h) is true; on other architectures they decode with the plain rule.
bool DecodeBase64Ssse3(std::string_view data, DecodedLine& out);
bool DecodeBase64Avx2(std::string_view data, DecodedLine& out);

// The decoder DecodeBase64Line uses on this processor.
Base64Decoder BestBase64Decoder();

}  // namespace quenbrix::decoders
