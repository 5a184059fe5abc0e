#include "formats/uu/group_decoders.h"

#include <algorithm>
#include <array>

#include "simd/six_bit_packing.h"

#if defined(__x86_64__) || defined(__i386__)
#define QUENBRIX_X86_DECODERS 1
#endif

namespace quenbrix::decoders {

namespace {

// Character values: the code minus 32, the backquote 0, characters below the space 0. Values above the
// underscore stay unmasked, as the format's arithmetic takes them.
constexpr std::array<std::uint8_t, 256> MakeCharValues() {
    std::array<std::uint8_t, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[static_cast<std::size_t>(c)] = c < 32 || c == '`' ? 0 : static_cast<std::uint8_t>(c - 32);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> kCharValues = MakeCharValues();

// The length of the standard line at data[at] with its line end (LF or CR LF), or 0 when the line's
// end is not one, when the line would cross `limit`, or when another line end follows it within the
// block. The characters themselves are not looked at.
inline std::size_t StandardLineEnd(const char* data, std::size_t size, std::size_t at, std::size_t limit) {
    const char* const line = data + at;
    if (at + kStandardLineChars + 1 > size || line[0] != 'M') {
        return 0;
    }
    std::size_t length = kStandardLineChars + 1;
    if (line[kStandardLineChars] != '\n') {
        if (line[kStandardLineChars] != '\r' || at + length + 1 > size || line[length] != '\n') {
            return 0;
        }
        ++length;
    }
    if (at + length > limit || (at + length < size && (line[length] == '\r' || line[length] == '\n'))) {
        return 0;
    }
    return length;
}

// Within the standard range every character's value is its code minus 32, the backquote 0 (kCharValues).
inline bool IsStandardChar(char c) {
    return c >= ' ' && c <= '`';
}

#if defined(QUENBRIX_X86_DECODERS)

// Characters of all the groups that `count` bytes need, when a vector decoder may take the line: every
// one of them present in the payload and at least `step` of them. 0 when it may not. Counts above what
// a data line can give are left to the plain decoder, so that the scratch bytes a vector step stores
// behind its result always fit in DecodedLine.
inline std::size_t VectorChars(std::string_view payload, std::int16_t count, std::size_t step) {
    if (count <= 0 || count > kMaxDataCount) {
        return 0;
    }
    const std::size_t chars = 4 * ((static_cast<std::size_t>(count) + 2) / 3);
    return chars >= step && payload.size() >= chars ? chars : 0;
}

// The byte patterns of a decoding step, for one block of 16 characters (four groups) into 12 bytes.
// For output byte 3g+k, QUENBRIX_HIGH picks the character giving its upper bits (a, b, c for k = 0, 1,
// 2) and QUENBRIX_LOW the one giving its lower bits (b, c, d). Every byte is computed in its own 8-bit lane
// with wrap-around, because unmasked values must not carry into the neighbouring byte the way a combined
// 24-bit word would: B1 = 4a + b/16, B2 = 16b + c/4, B3 = 64c + d, each mod 256. There are no 8-bit
// shifts, so 16-bit ones are used, and each QUENBRIX_SHL/SHR mask drops the bits that crossed over from
// the neighbouring byte and keeps only the lanes that take that shift.
#define QUENBRIX_HIGH 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1
#define QUENBRIX_LOW 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1
#define QUENBRIX_SHL2 -4, 0, 0, -4, 0, 0, -4, 0, 0, -4, 0, 0, 0, 0, 0, 0     /* 0xFC */
#define QUENBRIX_SHL4 0, -16, 0, 0, -16, 0, 0, -16, 0, 0, -16, 0, 0, 0, 0, 0 /* 0xF0 */
#define QUENBRIX_SHL6 0, 0, -64, 0, 0, -64, 0, 0, -64, 0, 0, -64, 0, 0, 0, 0 /* 0xC0 */
#define QUENBRIX_SHR4 15, 0, 0, 15, 0, 0, 15, 0, 0, 15, 0, 0, 0, 0, 0, 0
#define QUENBRIX_SHR2 0, 63, 0, 0, 63, 0, 0, 63, 0, 0, 63, 0, 0, 0, 0, 0
#define QUENBRIX_SHR0 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0

// 16 characters at `in` into 12 bytes at `out`; 16 bytes are stored, the last 4 scratch.
[[gnu::target("ssse3")]] inline void DecodeStep16(const char* in, char* out) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // code - 32, saturating at 0 for codes below the space; then the backquote to 0.
    const __m128i values =
        _mm_andnot_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8('`')), _mm_subs_epu8(chars, _mm_set1_epi8(32)));
    const __m128i above = _mm_subs_epu8(chars, _mm_set1_epi8(96));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())) == 0xFFFF) {
        // No code above the backquote, so every value fits six bits and the groups pack as one word.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packing::PackGroups16(values));
        return;
    }
    const __m128i high = _mm_shuffle_epi8(values, _mm_setr_epi8(QUENBRIX_HIGH));
    const __m128i low = _mm_shuffle_epi8(values, _mm_setr_epi8(QUENBRIX_LOW));
    const __m128i upper =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_slli_epi16(high, 2), _mm_setr_epi8(QUENBRIX_SHL2)),
                                  _mm_and_si128(_mm_slli_epi16(high, 4), _mm_setr_epi8(QUENBRIX_SHL4))),
                     _mm_and_si128(_mm_slli_epi16(high, 6), _mm_setr_epi8(QUENBRIX_SHL6)));
    const __m128i lower =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi16(low, 4), _mm_setr_epi8(QUENBRIX_SHR4)),
                                  _mm_and_si128(_mm_srli_epi16(low, 2), _mm_setr_epi8(QUENBRIX_SHR2))),
                     _mm_and_si128(low, _mm_setr_epi8(QUENBRIX_SHR0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(upper, lower));
}

// 32 characters at `in` into 24 bytes at `out`: the same step on two blocks, one per 128-bit lane.
// 32 bytes are stored, the last 8 scratch.
[[gnu::target("avx2")]] inline void DecodeStep32(const char* in, char* out) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i values = _mm256_andnot_si256(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('`')),
                                               _mm256_subs_epu8(chars, _mm256_set1_epi8(32)));
    const __m256i above = _mm256_subs_epu8(chars, _mm256_set1_epi8(96));
    if (_mm256_testz_si256(above, above)) {
        // No code above the backquote, so every value fits six bits and the groups pack as one word.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packing::PackGroups32(values));
        return;
    }
    const __m256i high = _mm256_shuffle_epi8(values, _mm256_setr_epi8(QUENBRIX_HIGH, QUENBRIX_HIGH));
    const __m256i low = _mm256_shuffle_epi8(values, _mm256_setr_epi8(QUENBRIX_LOW, QUENBRIX_LOW));
    const __m256i upper = _mm256_or_si256(
        _mm256_or_si256(
            _mm256_and_si256(_mm256_slli_epi16(high, 2), _mm256_setr_epi8(QUENBRIX_SHL2, QUENBRIX_SHL2)),
            _mm256_and_si256(_mm256_slli_epi16(high, 4), _mm256_setr_epi8(QUENBRIX_SHL4, QUENBRIX_SHL4))),
        _mm256_and_si256(_mm256_slli_epi16(high, 6), _mm256_setr_epi8(QUENBRIX_SHL6, QUENBRIX_SHL6)));
    const __m256i lower = _mm256_or_si256(
        _mm256_or_si256(
            _mm256_and_si256(_mm256_srli_epi16(low, 4), _mm256_setr_epi8(QUENBRIX_SHR4, QUENBRIX_SHR4)),
            _mm256_and_si256(_mm256_srli_epi16(low, 2), _mm256_setr_epi8(QUENBRIX_SHR2, QUENBRIX_SHR2))),
        _mm256_and_si256(low, _mm256_setr_epi8(QUENBRIX_SHR0, QUENBRIX_SHR0)));
    const __m256i bytes = _mm256_add_epi8(upper, lower);
    // Each lane holds its 12 bytes in its low three dwords: close the gap between the two.
    const __m256i packed = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
}

// The values of the 32 characters at `in` when each lies from the space to the backquote; `bad` gets
// a lane set for every one that does not.
[[gnu::target("avx2")]] inline __m256i StandardValues32(const char* in, __m256i& bad) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    // Out of range: below the space (bytes from 128 up are negative) or above the backquote.
    bad = _mm256_or_si256(bad, _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(' '), chars),
                                               _mm256_cmpgt_epi8(chars, _mm256_set1_epi8('`'))));
    // The space is 0 and the backquote 64, which six bits take as 0.
    return _mm256_and_si256(_mm256_sub_epi8(chars, _mm256_set1_epi8(' ')), _mm256_set1_epi8(63));
}

#undef QUENBRIX_HIGH
#undef QUENBRIX_LOW
#undef QUENBRIX_SHL2
#undef QUENBRIX_SHL4
#undef QUENBRIX_SHL6
#undef QUENBRIX_SHR4
#undef QUENBRIX_SHR2
#undef QUENBRIX_SHR0

#endif

}  // namespace

void DecodeLinePlain(std::string_view payload, std::int16_t count, DecodedLine& out) {
    auto value = [&payload](std::size_t i) -> unsigned {
        return i < payload.size() ? kCharValues[static_cast<unsigned char>(payload[i])] : 0;
    };
    out.size = 0;
    std::size_t at = 0;
    int n = count;
    while (n > 0) {
        const unsigned a = value(at);
        const unsigned b = value(at + 1);
        const unsigned c = n > 1 ? value(at + 2) : 0;
        const unsigned d = n > 2 ? value(at + 3) : 0;
        out.bytes[out.size++] = static_cast<char>((4 * a + b / 16) & 0xFF);
        if (n >= 2) {
            out.bytes[out.size++] = static_cast<char>(((16 * b) % 256 + c / 4) & 0xFF);
        }
        if (n >= 3) {
            out.bytes[out.size++] = static_cast<char>(((64 * c) % 256 + d) & 0xFF);
            at += 4;
        }
        n = n > 3 ? n - 3 : 0;
    }
}

LineRun DecodeStandardLinesPlain(const char* data, std::size_t size, std::size_t limit, char* out,
                                 std::size_t room) {
    LineRun run;
    while (run.written + kStandardLineBytes + kStandardLineScratch <= room) {
        const std::size_t length = StandardLineEnd(data, size, run.consumed, limit);
        const char* const payload = data + run.consumed + 1;
        if (length == 0 || !std::all_of(payload, payload + kStandardLineChars - 1, IsStandardChar)) {
            break;
        }
        for (std::size_t at = 0; at < kStandardLineChars - 1; at += 4) {
            const unsigned group = unsigned{kCharValues[static_cast<unsigned char>(payload[at])]} << 18 |
                                   unsigned{kCharValues[static_cast<unsigned char>(payload[at + 1])]} << 12 |
                                   unsigned{kCharValues[static_cast<unsigned char>(payload[at + 2])]} << 6 |
                                   kCharValues[static_cast<unsigned char>(payload[at + 3])];
            char* const bytes = out + run.written + at / 4 * 3;
            bytes[0] = static_cast<char>(group >> 16);
            bytes[1] = static_cast<char>(group >> 8);
            bytes[2] = static_cast<char>(group);
        }
        run.consumed += length;
        run.written += kStandardLineBytes;
    }
    return run;
}

#if defined(QUENBRIX_X86_DECODERS)

[[gnu::target("avx2")]] LineRun DecodeStandardLinesAvx2(const char* data, std::size_t size, std::size_t limit,
                                                        char* out, std::size_t room) {
    // The 60 characters as two steps of 32 that overlap by one group: bytes 0 to 23 and 21 to 44.
    constexpr std::size_t kSecond = kStandardLineChars - 1 - 32;
    static_assert(kSecond % 4 == 0 && kSecond / 4 * 3 + 32 <= kStandardLineBytes + kStandardLineScratch);
    LineRun run;
    while (run.written + kStandardLineBytes + kStandardLineScratch <= room) {
        const std::size_t length = StandardLineEnd(data, size, run.consumed, limit);
        if (length == 0) {
            break;
        }
        const char* const payload = data + run.consumed + 1;
        __m256i bad = _mm256_setzero_si256();
        const __m256i first = StandardValues32(payload, bad);
        const __m256i second = StandardValues32(payload + kSecond, bad);
        if (!_mm256_testz_si256(bad, bad)) {
            break;
        }
        char* const bytes = out + run.written;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), packing::PackGroups32(first));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + kSecond / 4 * 3),
                            packing::PackGroups32(second));
        run.consumed += length;
        run.written += kStandardLineBytes;
    }
    return run;
}

StandardLineDecoder BestStandardLineDecoder() {
    return HasAvx2() ? DecodeStandardLinesAvx2 : DecodeStandardLinesPlain;
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Characters of a group beyond what the count needs only feed bytes beyond the count, which out.size
// cuts off, so decoding whole groups gives the rule's result. Steps that overlap ones already done
// decode the same bytes again.
[[gnu::target("ssse3")]] void DecodeLineSsse3(std::string_view payload, std::int16_t count,
                                              DecodedLine& out) {
    const std::size_t chars = VectorChars(payload, count, 16);
    if (chars == 0) {
        DecodeLinePlain(payload, count, out);
        return;
    }
    char* const bytes = out.bytes.data();
    std::size_t at = 0;
    for (; at + 16 <= chars; at += 16) {
        DecodeStep16(payload.data() + at, bytes + at / 4 * 3);
    }
    if (at < chars) {
        DecodeStep16(payload.data() + chars - 16, bytes + (chars - 16) / 4 * 3);
    }
    out.size = static_cast<std::size_t>(count);
}

[[gnu::target("avx2")]] void DecodeLineAvx2(std::string_view payload, std::int16_t count, DecodedLine& out) {
    const std::size_t chars = VectorChars(payload, count, 32);
    if (chars == 0) {
        DecodeLineSsse3(payload, count, out);
        return;
    }
    char* const bytes = out.bytes.data();
    std::size_t at = 0;
    for (; at + 32 <= chars; at += 32) {
        DecodeStep32(payload.data() + at, bytes + at / 4 * 3);
    }
    if (at < chars) {
        DecodeStep32(payload.data() + chars - 32, bytes + (chars - 32) / 4 * 3);
    }
    out.size = static_cast<std::size_t>(count);
}

LineDecoder BestDecoder() {
    return HasAvx2() ? DecodeLineAvx2 : HasSsse3() ? DecodeLineSsse3 : DecodeLinePlain;
}

#else

bool HasSsse3() {
    return false;
}

bool HasAvx2() {
    return false;
}

void DecodeLineSsse3(std::string_view payload, std::int16_t count, DecodedLine& out) {
    DecodeLinePlain(payload, count, out);
}

void DecodeLineAvx2(std::string_view payload, std::int16_t count, DecodedLine& out) {
    DecodeLinePlain(payload, count, out);
}

LineDecoder BestDecoder() {
    return DecodeLinePlain;
}

LineRun DecodeStandardLinesAvx2(const char* data, std::size_t size, std::size_t limit, char* out,
                                std::size_t room) {
    return DecodeStandardLinesPlain(data, size, limit, out, room);
}

StandardLineDecoder BestStandardLineDecoder() {
    return DecodeStandardLinesPlain;
}

#endif

}  // namespace quenbrix::decoders
