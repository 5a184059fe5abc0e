// Byte searches that run over every input line: where a line ends, where a block's last line ends, and
// whether a line holds a lower-case letter. On x86-64 they use SSE2, which every such processor has,
// and are inline so that the line loop does not pay a call for each; elsewhere they are the plain loops
// in `plain`, which define what the fast versions must return.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quenbrix {

namespace plain {

// Index of the first CR or LF in data[0, size), or `size` when there is none.
std::size_t FindLineEnd(const char* data, std::size_t size);

// One past the index of the last CR or LF in data[0, size), or 0 when there is none.
std::size_t FindLastLineEnd(const char* data, std::size_t size);

// Whether data[0, size) holds a byte from 'a' to 'z'. Bytes from 128 up never count.
bool HasLowerAscii(const char* data, std::size_t size);

}  // namespace plain

#if defined(__SSE2__)

namespace scan_detail {

inline __m128i Load16(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One bit per byte of the 16 at `at`: set where the byte is CR or LF.
inline unsigned LineEndMask(const char* at) {
    const __m128i v = Load16(at);
    const __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// 0xFF in every lane whose byte lies in 'a'..'z'. Moving 'a' to -128 turns the range test into one
// signed comparison.
inline __m128i LowerLanes(const char* at) {
    const __m128i shifted = _mm_add_epi8(Load16(at), _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
}

}  // namespace scan_detail

// Index of the first CR or LF in data[0, size), or `size` when there is none. Always inline: it runs
// once per input line, and a call would cost about as much as the scan of a standard line.
[[gnu::always_inline]] inline std::size_t FindLineEnd(const char* data, std::size_t size) {
    if (size < 16) {
        return plain::FindLineEnd(data, size);
    }
    std::size_t i = 0;
    // 32 bytes a turn: a standard 61-character data line takes two turns instead of four.
    for (; i + 32 <= size; i += 32) {
        const unsigned mask = scan_detail::LineEndMask(data + i) | scan_detail::LineEndMask(data + i + 16)
                                                                       << 16;
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
    if (i + 16 <= size) {
        if (const unsigned mask = scan_detail::LineEndMask(data + i)) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
        i += 16;
    }
    if (i < size) {
        // The last 16 bytes, overlapping bytes already known not to match.
        i = size - 16;
        if (const unsigned mask = scan_detail::LineEndMask(data + i)) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
    return size;
}

// One past the index of the last CR or LF in data[0, size), or 0 when there is none.
inline std::size_t FindLastLineEnd(const char* data, std::size_t size) {
    std::size_t i = size;
    for (; i >= 16; i -= 16) {
        if (const unsigned mask = scan_detail::LineEndMask(data + i - 16)) {
            return i - 16 + static_cast<std::size_t>(32 - __builtin_clz(mask));
        }
    }
    return plain::FindLastLineEnd(data, i);
}

// Whether data[0, size) holds a byte from 'a' to 'z'. Bytes from 128 up never count.
inline bool HasLowerAscii(const char* data, std::size_t size) {
    if (size < 16) {
        return plain::HasLowerAscii(data, size);
    }
    // The first and the last 16 bytes, then whatever lies between; overlaps do no harm here.
    __m128i any = _mm_or_si128(scan_detail::LowerLanes(data), scan_detail::LowerLanes(data + size - 16));
    for (std::size_t i = 16; i + 16 < size; i += 16) {
        any = _mm_or_si128(any, scan_detail::LowerLanes(data + i));
    }
    return _mm_movemask_epi8(any) != 0;
}

#else

inline std::size_t FindLineEnd(const char* data, std::size_t size) {
    return plain::FindLineEnd(data, size);
}

inline std::size_t FindLastLineEnd(const char* data, std::size_t size) {
    return plain::FindLastLineEnd(data, size);
}

inline bool HasLowerAscii(const char* data, std::size_t size) {
    return plain::HasLowerAscii(data, size);
}

#endif

}  // namespace quenbrix
