// The data of a yEnc member decoded a block at a time: a run hands over blocks of raw input bytes as it
// reads them (lines of any length, LF or CR LF, a line end or an escape split anywhere between two
// blocks), and the decoded bytes go straight into its output block. The data ends at the first line
// that begins with "=y" (`=yend`, or a `=ypart` that comes before any data), which the decoder finds on
// the way and leaves for the caller to read.
//
// The rules: every byte of a line is its character minus 42, modulo 256; "=" escapes the next
// character, which is worth 64 less again; CR and LF end lines and are no data; an "=" at the end of a
// line is dropped; a line that begins with ".." (a dot doubled by news transfer) stands for one ".".
//
// `DecodeYencPlain` is these rules written out a byte at a time; every vector decoder must give the
// same result and leave the same state for every input and every way of cutting it into blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quenbrix {

// Where a member's data stands between two blocks. A member's data starts at kLineStart, the line after
// its `=ybegin` (or `=ypart`) line.
enum class YencState : std::uint8_t {
    kLineStart,         // the next byte begins a line
    kInLine,            // inside a line
    kEscape,            // inside a line, just after an escaping "="
    kLineStartEscape,   // just after an "=" that began a line: a "y" makes it a keyword line
    kAfterLineStartDot  // just after a "." that began a line: a second "." is the doubled one, dropped
};

struct YencBlockResult {
    // Input bytes used: all of the block, unless the data ended in it.
    std::size_t consumed = 0;
    // Bytes written to the output, never more than `consumed`.
    std::size_t written = 0;
    // Whether the data ended: a line begins with "=y". `consumed` is then the index of that "y" in the
    // block, so the keyword line is "=" followed by the block's bytes from `consumed` on (its "=" may
    // have come at the end of the block before). The state is kLineStart again, for the data of a part
    // that follows a `=ypart` line.
    bool ended = false;
};

// Decodes in[0, size) from `state` on and leaves in `state` where the data stands after it. `out` must
// have room for `size` bytes (no block decodes to more bytes than it holds). An "=" at the very end of a
// block is kept in the state for the next block; at the end of the input it is dropped, like one at the end
// of a line. Bytes of `out` behind those decoded, up to `size`, may be overwritten with scratch. The widest
// decoder this processor can run, chosen once.
YencBlockResult DecodeYencBlock(YencState& state, const char* in, std::size_t size, char* out);

namespace decoders {

using YencDecoder = YencBlockResult (*)(YencState& state, const char* in, std::size_t size, char* out);

YencBlockResult DecodeYencPlain(YencState& state, const char* in, std::size_t size, char* out);

// Whether this processor can run the AVX-512 decoder (AVX512BW and VBMI2, x86 only).
bool HasAvx512Vbmi2();

// 16 (SSSE3), 32 (AVX2) or 64 (AVX-512) bytes a step; a step that holds a keyword line, a doubled dot
// at a line start or an escaped "=", and the last bytes of a block, go through the plain rule. Call only
// where the processor has the instructions (HasSsse3, HasAvx2 in formats/uu/group_decoders.h, or
// HasAvx512Vbmi2); on other architectures they decode by the plain rule.
YencBlockResult DecodeYencSsse3(YencState& state, const char* in, std::size_t size, char* out);
YencBlockResult DecodeYencAvx2(YencState& state, const char* in, std::size_t size, char* out);
YencBlockResult DecodeYencAvx512(YencState& state, const char* in, std::size_t size, char* out);

// The decoder DecodeYencBlock uses on this processor.
YencDecoder BestYencDecoder();

}  // namespace decoders

}  // namespace quenbrix
