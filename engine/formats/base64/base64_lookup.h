// The base64 alphabet, shared by the line decoders (base64_decoders.cpp) and the stream
// (base64_stream.cpp): a table of the characters' values, and lookups of 16 or 32 characters at a time
// with SSSE3 or AVX2. The vector lookups are x86 only; their callers are compiled for the instruction
// set they name and run only where the processor has it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quenbrix::decoders {

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr std::uint8_t kNotBase64 = 0xFF;

// Each byte's value, 0 to 63, or kNotBase64.
constexpr std::array<std::uint8_t, 256> MakeBase64Values() {
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotBase64);
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) {
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}

}  // namespace quenbrix::decoders

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace quenbrix::decoders::lookup {

// The characters' values (0 to 63) by two table lookups on the high and the low half of each byte; a
// character is in the alphabet exactly when the two lookups share no bit. Lanes of bytes outside the
// alphabet are set (not zero) in `invalid`, which is or-ed into. For the high half the byte is shifted
// within its 32-bit lane, which brings a bit of the next byte into bit 5 of the index: the table lookup
// looks only at bits 0 to 3 (and 7, masked off here).
#define QUENBRIX_BASE64_LOW \
    0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A
#define QUENBRIX_BASE64_HIGH \
    0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10
// What to add to a character to get its value, by its high half; '/' (0x2F) shares its half with '+'
// and takes the entry before it.
#define QUENBRIX_BASE64_ADD 0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0

[[gnu::target("ssse3")]] inline __m128i Base64Values16(__m128i chars, __m128i& invalid) {
    const __m128i mask = _mm_set1_epi8(0x2F);
    const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), mask);
    const __m128i low = _mm_and_si128(chars, mask);
    invalid =
        _mm_or_si128(invalid, _mm_and_si128(_mm_shuffle_epi8(_mm_setr_epi8(QUENBRIX_BASE64_LOW), low),
                                            _mm_shuffle_epi8(_mm_setr_epi8(QUENBRIX_BASE64_HIGH), high)));
    const __m128i slash = _mm_cmpeq_epi8(chars, mask);
    return _mm_add_epi8(chars,
                        _mm_shuffle_epi8(_mm_setr_epi8(QUENBRIX_BASE64_ADD), _mm_add_epi8(slash, high)));
}

[[gnu::target("avx2")]] inline __m256i Base64Values32(__m256i chars, __m256i& invalid) {
    const __m256i mask = _mm256_set1_epi8(0x2F);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), mask);
    const __m256i low = _mm256_and_si256(chars, mask);
    invalid = _mm256_or_si256(
        invalid,
        _mm256_and_si256(
            _mm256_shuffle_epi8(_mm256_setr_epi8(QUENBRIX_BASE64_LOW, QUENBRIX_BASE64_LOW), low),
            _mm256_shuffle_epi8(_mm256_setr_epi8(QUENBRIX_BASE64_HIGH, QUENBRIX_BASE64_HIGH), high)));
    const __m256i slash = _mm256_cmpeq_epi8(chars, mask);
    return _mm256_add_epi8(chars,
                           _mm256_shuffle_epi8(_mm256_setr_epi8(QUENBRIX_BASE64_ADD, QUENBRIX_BASE64_ADD),
                                               _mm256_add_epi8(slash, high)));
}

#undef QUENBRIX_BASE64_LOW
#undef QUENBRIX_BASE64_HIGH
#undef QUENBRIX_BASE64_ADD

}  // namespace quenbrix::decoders::lookup

#endif
