#include "formats/base64/base64_decoders.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "formats/base64/base64_lookup.h"
#include "formats/uu/group_decoders.h"
#include "simd/six_bit_packing.h"

namespace quenbrix::decoders {

namespace {

constexpr std::array<std::uint8_t, 256> kBase64Values = MakeBase64Values();

// Decodes `count` characters at `in` into the bytes at `out`; false at a character outside the alphabet.
inline bool DecodeChars(const char* in, std::size_t count, char* out) {
    auto value = [in](std::size_t i) -> unsigned { return kBase64Values[static_cast<unsigned char>(in[i])]; };
    std::size_t at = 0;
    for (; at + 4 <= count; at += 4, out += 3) {
        const unsigned a = value(at), b = value(at + 1), c = value(at + 2), d = value(at + 3);
        if (((a | b | c | d) & 0xC0) != 0) {  // only kNotBase64 reaches above 63
            return false;
        }
        const unsigned group = a << 18 | b << 12 | c << 6 | d;
        out[0] = static_cast<char>(group >> 16);
        out[1] = static_cast<char>(group >> 8);
        out[2] = static_cast<char>(group);
    }
    const std::size_t left = count - at;
    unsigned group = 0;
    for (std::size_t i = 0; i < left; ++i) {
        const unsigned v = value(at + i);
        if (v == kNotBase64) {
            return false;
        }
        group = group << 6 | v;
    }
    if (left == 2) {
        out[0] = static_cast<char>(group >> 4);
    } else if (left == 3) {
        out[0] = static_cast<char>(group >> 10);
        out[1] = static_cast<char>(group >> 2);
    }
    return true;
}

inline std::size_t DecodedSize(std::size_t count) {
    const std::size_t left = count % 4;
    return count / 4 * 3 + (left >= 2 ? left - 1 : 0);
}

#if defined(__x86_64__) || defined(__i386__)

using lookup::Base64Values16;
using lookup::Base64Values32;

// 16 characters at `in` into 12 bytes at `out` (16 are stored, the last 4 scratch).
[[gnu::target("ssse3")]] inline void Step16(const char* in, char* out, __m128i& invalid) {
    const __m128i values = Base64Values16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), invalid);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packing::PackGroups16(values));
}

// 32 characters at `in` into 24 bytes at `out` (32 are stored, the last 8 scratch).
[[gnu::target("avx2")]] inline void Step32(const char* in, char* out, __m256i& invalid) {
    const __m256i values = Base64Values32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), invalid);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packing::PackGroups32(values));
}

// From character `at` (a group boundary): whole steps of 16 characters, then one more that overlaps the
// last when the characters end on a group boundary (it decodes the overlapped groups again, to the same
// bytes). Returns where the plain rule takes over; `valid` is cleared at a character outside the alphabet.
[[gnu::target("ssse3")]] inline std::size_t Steps16(const char* in, std::size_t count, std::size_t at,
                                                    char* out, bool& valid) {
    __m128i invalid = _mm_setzero_si128();
    for (; at + 16 <= count; at += 16) {
        Step16(in + at, out + at / 4 * 3, invalid);
    }
    if (at < count && count >= 16 && count % 4 == 0) {
        Step16(in + count - 16, out + (count - 16) / 4 * 3, invalid);
        at = count;
    }
    valid = _mm_movemask_epi8(_mm_cmpeq_epi8(invalid, _mm_setzero_si128())) == 0xFFFF;
    return at;
}

#endif

}  // namespace

bool DecodeBase64Plain(std::string_view data, DecodedLine& out) {
    const std::size_t count = std::min(data.size(), kMaxBase64Chars);
    out.size = DecodedSize(count);
    return DecodeChars(data.data(), count, out.bytes.data());
}

#if defined(__x86_64__) || defined(__i386__)

// A step stores up to 32 bytes where it decodes 24; the last step starts at most 32 characters before
// the 255th, so its stores end at byte 165 + 32, well inside DecodedLine.
static_assert((kMaxBase64Chars - 32) / 4 * 3 + 32 <= std::tuple_size_v<decltype(DecodedLine::bytes)>);

[[gnu::target("ssse3")]] bool DecodeBase64Ssse3(std::string_view data, DecodedLine& out) {
    const std::size_t count = std::min(data.size(), kMaxBase64Chars);
    char* const bytes = out.bytes.data();
    bool valid = true;
    const std::size_t at = Steps16(data.data(), count, 0, bytes, valid);
    out.size = DecodedSize(count);
    return valid && DecodeChars(data.data() + at, count - at, bytes + at / 4 * 3);
}

[[gnu::target("avx2")]] bool DecodeBase64Avx2(std::string_view data, DecodedLine& out) {
    const std::size_t count = std::min(data.size(), kMaxBase64Chars);
    const char* const in = data.data();
    char* const bytes = out.bytes.data();
    __m256i invalid = _mm256_setzero_si256();
    std::size_t at = 0;
    for (; at + 32 <= count; at += 32) {
        Step32(in + at, bytes + at / 4 * 3, invalid);
    }
    if (at < count && count >= 32 && count % 4 == 0) {
        Step32(in + count - 32, bytes + (count - 32) / 4 * 3, invalid);
        at = count;
    }
    bool valid = _mm256_testz_si256(invalid, invalid) != 0;
    if (at < count) {
        bool rest = true;
        at = Steps16(in, count, at, bytes, rest);
        valid = valid && rest;
    }
    out.size = DecodedSize(count);
    return valid && DecodeChars(in + at, count - at, bytes + at / 4 * 3);
}

Base64Decoder BestBase64Decoder() {
    return HasAvx2() ? DecodeBase64Avx2 : HasSsse3() ? DecodeBase64Ssse3 : DecodeBase64Plain;
}

#else

bool DecodeBase64Ssse3(std::string_view data, DecodedLine& out) {
    return DecodeBase64Plain(data, out);
}

bool DecodeBase64Avx2(std::string_view data, DecodedLine& out) {
    return DecodeBase64Plain(data, out);
}

Base64Decoder BestBase64Decoder() {
    return DecodeBase64Plain;
}

#endif

}  // namespace quenbrix::decoders
