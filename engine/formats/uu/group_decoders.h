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

// Runs of standard data lines, decoded a block at a time. A standard line is the one every full group
// of 45 bytes gets: "M", 60 characters from the space to the backquote, then LF or CR LF. For such a
// line the line rules give exactly its 45 bytes, whatever else the line could have been.
inline constexpr std::size_t kStandardLineChars = 61;
inline constexpr std::size_t kStandardLineBytes = 45;
// Bytes a standard-line decoder may store behind the bytes it reports (never beyond `room`).
inline constexpr std::size_t kStandardLineScratch = 32;

struct LineRun {
    // Input bytes taken: whole lines with their line ends.
    std::size_t consumed = 0;
    // Bytes decoded into `out`.
    std::size_t written = 0;
};

// Decodes the standard lines at the start of data[0, size), a logical block's unread bytes, one after
// the other into `out`, and stops before the first line that is not one, before a line that another
// line end follows within the block (the line rules take a run of line ends as one, so the line is
// left to them), before a line that would take `consumed` beyond `limit`, and before a line whose
// bytes and scratch would not fit into `room`.
using StandardLineDecoder = LineRun (*)(const char* data, std::size_t size, std::size_t limit, char* out,
                                        std::size_t room);
LineRun DecodeStandardLinesPlain(const char* data, std::size_t size, std::size_t limit, char* out,
                                 std::size_t room);
// Call only when HasAvx2 is true.
LineRun DecodeStandardLinesAvx2(const char* data, std::size_t size, std::size_t limit, char* out,
                                std::size_t room);
// The one the UU member reader uses on this processor.
StandardLineDecoder BestStandardLineDecoder();

}  // namespace quenbrix::decoders
