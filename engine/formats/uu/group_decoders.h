// The decoders behind DecodeLine. `DecodeLinePlain` is the rule written out one group at a time; every
// vector decoder must give the same bytes for every payload and count. DecodeLine takes the widest one
// the processor can run, chosen once at start-up.
//
// Each decoder fills `out` (out.size = count, 0 for a count of 0 or below). They write into the
// caller's object rather than returning one, so that DecodeLine hands its result back without a copy.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/uu/uu_line_rules.h"

namespace quenbrix::decoders {

using LineDecoder = void (*)(std::string_view payload, std::int16_t count, DecodedLine& out);

void DecodeLinePlain(std::string_view payload, std::int16_t count, DecodedLine& out);

// Whether this processor can run the SSSE3 (x86 with SSSE3) or the AVX2 decoder. Always false on other
// architectures, where those names decode with the plain rule.
bool HasSsse3();
bool HasAvx2();

// Decode 16 (SSSE3) or 32 (AVX2) characters per step where the payload holds every character of every
// group the count needs and enough of them for one step; anything else goes to a narrower decoder.
// Call only when the matching Has... is true.
void DecodeLineSsse3(std::string_view payload, std::int16_t count, DecodedLine& out);
void DecodeLineAvx2(std::string_view payload, std::int16_t count, DecodedLine& out);

// The decoder DecodeLine uses on this processor.
LineDecoder BestDecoder();

}  // namespace quenbrix::decoders
