// Packing six-bit values into bytes with SSSE3 or AVX2, shared by the UU and the base64 vector
// decoders: both formats put four values a, b, c, d of at most 63 into the three bytes of
// a·2^18 + b·2^12 + c·2^6 + d, most significant first. x86 only; the callers are compiled for the
// instruction set they name and run only where the processor has it.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace quenbrix::decoders::packing {

// 16 values (four groups, each below 64) into 12 bytes in the low 12 lanes; the last 4 lanes are 0.
// Two multiply-adds make each 32-bit lane a·2^18 + b·2^12 + c·2^6 + d, whose bytes 2, 1, 0 are the
// group's three bytes.
[[gnu::target("ssse3")]] inline __m128i PackGroups16(__m128i values) {
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));  // a·64 + b, c·64 + d
    const __m128i words = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));      // (a·64 + b)·4096 + ...
    return _mm_shuffle_epi8(words, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

// 32 values into 24 bytes in the low 24 lanes; the last 8 lanes are scratch.
[[gnu::target("avx2")]] inline __m256i PackGroups32(__m256i values) {
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes =
        _mm256_shuffle_epi8(words, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                                    1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    // Each 128-bit lane holds its 12 bytes in its low three dwords: close the gap between the two.
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

}  // namespace quenbrix::decoders::packing

#endif
