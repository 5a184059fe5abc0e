#include "formats/base64/base64_stream.h"

#include <algorithm>
#include <cstring>

#include "formats/base64/base64_decoders.h"
#include "formats/base64/base64_lookup.h"
#include "formats/uu/group_decoders.h"
#include "simd/byte_scan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "simd/six_bit_packing.h"
#endif

namespace quenbrix {

namespace {

// What each byte is to the stream: its six-bit value (0 to 63), or one of these.
constexpr std::uint8_t kPadChar = 64;
constexpr std::uint8_t kLineEndChar = 65;
constexpr std::uint8_t kBlankChar = 66;
constexpr std::uint8_t kOtherChar = 67;

constexpr std::array<std::uint8_t, 256> MakeClasses() {
    std::array<std::uint8_t, 256> classes = decoders::MakeBase64Values();
    for (std::uint8_t& c : classes) {
        c = c == decoders::kNotBase64 ? kOtherChar : c;
    }
    classes['='] = kPadChar;
    classes['\r'] = kLineEndChar;
    classes['\n'] = kLineEndChar;
    classes[' '] = kBlankChar;
    classes['\t'] = kBlankChar;
    return classes;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

// Bytes behind a line's bytes that a kernel decoding whole lines may overwrite.
constexpr std::size_t kLineScratch = 8;

inline std::uint8_t ClassOf(char c) {
    return kClasses[static_cast<unsigned char>(c)];
}

// Four values into three bytes.
inline void PackGroup(const std::uint8_t* v, char* out) {
    const unsigned group = unsigned{v[0]} << 18 | unsigned{v[1]} << 12 | unsigned{v[2]} << 6 | v[3];
    out[0] = static_cast<char>(group >> 16);
    out[1] = static_cast<char>(group >> 8);
    out[2] = static_cast<char>(group);
}

char* PackPlain(const std::uint8_t* values, std::size_t count, char* out) {
    for (std::size_t at = 0; at < count; at += 4, out += 3) {
        PackGroup(values + at, out);
    }
    return out;
}

#if defined(__x86_64__) || defined(__i386__)

// 16 or 32 bytes at `in`: their values into `values`; returns a bit per byte outside the alphabet, and
// in `ends` a bit per CR or LF.
[[gnu::target("ssse3")]] inline std::uint64_t Classify16(const char* in, std::uint8_t* values,
                                                         std::uint64_t& ends) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i invalid = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values), decoders::lookup::Base64Values16(chars, invalid));
    const auto other =
        static_cast<std::uint64_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(invalid, _mm_setzero_si128())) & 0xFFFF);
    if (other != 0) {
        ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(chars, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(chars, _mm_set1_epi8('\r')))));
    }
    return other;
}

[[gnu::target("avx2")]] inline std::uint64_t Classify32(const char* in, std::uint8_t* values,
                                                        std::uint64_t& ends) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    __m256i invalid = _mm256_setzero_si256();
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values), decoders::lookup::Base64Values32(chars, invalid));
    const auto other = static_cast<std::uint64_t>(~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(invalid, _mm256_setzero_si256()))));
    if (other != 0) {
        ends = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\n')),
                                                 _mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\r')))));
    }
    return other;
}

// The values of the bytes 0 to 127 for a 128-entry byte permutation; 0x80 marks a byte outside the
// alphabet (as does a byte from 128 up, by its own top bit).
struct Avx512Tables {
    alignas(64) std::array<std::uint8_t, 128> values;
    alignas(64) std::array<std::uint8_t, 64> packOrder;
};

constexpr Avx512Tables MakeAvx512Tables() {
    Avx512Tables tables{};
    for (std::size_t c = 0; c < 128; ++c) {
        tables.values[c] = kClasses[c] < 64 ? kClasses[c] : 0x80;
    }
    // Bytes 2, 1, 0 of each 32-bit lane, the lanes in order: 48 bytes; the last 16 repeat the first.
    for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t lane = (i % 48) / 3;
        tables.packOrder[i] = static_cast<std::uint8_t>(lane * 4 + 2 - (i % 48) % 3);
    }
    return tables;
}

constexpr Avx512Tables kAvx512Tables = MakeAvx512Tables();

#define QUENBRIX_AVX512 "avx512f,avx512bw,avx512vbmi"

[[gnu::target(QUENBRIX_AVX512)]] inline std::uint64_t Classify64(const char* in, std::uint8_t* values,
                                                                 std::uint64_t& ends) {
    const __m512i chars = _mm512_loadu_si512(in);
    const __m512i v = _mm512_permutex2var_epi8(_mm512_load_si512(kAvx512Tables.values.data()), chars,
                                               _mm512_load_si512(kAvx512Tables.values.data() + 64));
    _mm512_storeu_si512(values, v);
    const std::uint64_t other = _mm512_movepi8_mask(_mm512_or_si512(v, chars));
    if (other != 0) {
        ends = _mm512_cmpeq_epi8_mask(chars, _mm512_set1_epi8('\n')) |
               _mm512_cmpeq_epi8_mask(chars, _mm512_set1_epi8('\r'));
    }
    return other;
}

// Packing `count` values (a multiple of 4) into bytes. A vector step stores more bytes than it makes,
// so each runs only while the bytes still to come cover its store; the plain rule does the rest.
[[gnu::target("ssse3")]] char* PackSsse3(const std::uint8_t* values, std::size_t count, char* out) {
    std::size_t at = 0;
    for (; count - at >= 24; at += 16, out += 12) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), decoders::packing::PackGroups16(v));
    }
    return PackPlain(values + at, count - at, out);
}

[[gnu::target("avx2")]] char* PackAvx2(const std::uint8_t* values, std::size_t count, char* out) {
    std::size_t at = 0;
    for (; count - at >= 44; at += 32, out += 24) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), decoders::packing::PackGroups32(v));
    }
    return PackSsse3(values + at, count - at, out);
}

[[gnu::target(QUENBRIX_AVX512)]] char* PackAvx512(const std::uint8_t* values, std::size_t count, char* out) {
    const __m512i order = _mm512_load_si512(kAvx512Tables.packOrder.data());
    std::size_t at = 0;
    for (; count - at >= 88; at += 64, out += 48) {
        const __m512i v = _mm512_loadu_si512(values + at);
        const __m512i pairs = _mm512_maddubs_epi16(v, _mm512_set1_epi32(0x01400140));
        const __m512i words = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        // The two-table form with one table twice: the one-table form trips GCC 12's uninitialised-use
        // warning in its own header.
        _mm512_storeu_si512(out, _mm512_permutex2var_epi8(words, order, words));
    }
    return PackAvx2(values + at, count - at, out);
}

// A line of `length` characters (32 to kLineRunChars, a multiple of four) into its bytes at `out`,
// false when one of them is not of the alphabet. Decoded in steps of 32 characters, the last one
// overlapping the one before; up to kLineScratch bytes behind the line's bytes are overwritten.

[[gnu::target("avx2")]] inline void DecodeStep32(const char* in, char* out, __m256i& invalid) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        decoders::packing::PackGroups32(decoders::lookup::Base64Values32(chars, invalid)));
}

[[gnu::target("avx2")]] inline bool DecodeLine32(const char* in, std::size_t length, char* out) {
    __m256i invalid = _mm256_setzero_si256();
    for (std::size_t at = 0; at + 32 < length; at += 32) {
        DecodeStep32(in + at, out + at / 4 * 3, invalid);
    }
    DecodeStep32(in + length - 32, out + (length - 32) / 4 * 3, invalid);
    return _mm256_testz_si256(invalid, invalid) != 0;
}

#endif

// What each way of decoding uses: how many bytes one vector step classifies, and how values are packed.
template <Base64Kernel K>
struct Kernel;

// A whole line of the alphabet (a multiple of four characters, at most kLineRunChars) into its bytes at
// `out` by a line decoder; false, with `out` left as it was, when it holds any other character. Each
// kernel's DecodeLine does this, and may overwrite bytes behind the line's when `scratch` says that
// kLineScratch of them are in the room.
inline bool DecodeDataLine(decoders::Base64Decoder decode, const char* in, std::size_t length, char* out) {
    DecodedLine line;
    if (!decode(std::string_view(in, length), line)) {
        return false;
    }
    std::memcpy(out, line.bytes.data(), line.size);
    return true;
}

template <>
struct Kernel<Base64Kernel::Plain> {
    static constexpr std::size_t kWidth = 0;
    static std::uint64_t Classify(const char*, std::uint8_t*, std::uint64_t&) { return 0; }
    static char* Pack(const std::uint8_t* values, std::size_t count, char* out) {
        return PackPlain(values, count, out);
    }
    static bool DecodeLine(const char* in, std::size_t length, char* out, bool /*scratch*/) {
        return DecodeDataLine(decoders::DecodeBase64Plain, in, length, out);
    }
};

#if defined(__x86_64__) || defined(__i386__)

template <>
struct Kernel<Base64Kernel::Ssse3> {
    static constexpr std::size_t kWidth = 16;
    [[gnu::target("ssse3")]] static std::uint64_t Classify(const char* in, std::uint8_t* values,
                                                           std::uint64_t& ends) {
        return Classify16(in, values, ends);
    }
    static char* Pack(const std::uint8_t* values, std::size_t count, char* out) {
        return PackSsse3(values, count, out);
    }
    static bool DecodeLine(const char* in, std::size_t length, char* out, bool /*scratch*/) {
        return DecodeDataLine(decoders::DecodeBase64Ssse3, in, length, out);
    }
};

template <>
struct Kernel<Base64Kernel::Avx2> {
    static constexpr std::size_t kWidth = 32;
    [[gnu::target("avx2")]] static std::uint64_t Classify(const char* in, std::uint8_t* values,
                                                          std::uint64_t& ends) {
        return Classify32(in, values, ends);
    }
    static char* Pack(const std::uint8_t* values, std::size_t count, char* out) {
        return PackAvx2(values, count, out);
    }
    [[gnu::target("avx2")]] static bool DecodeLine(const char* in, std::size_t length, char* out,
                                                   bool scratch) {
        return length >= 32 && scratch ? DecodeLine32(in, length, out)
                                       : DecodeDataLine(decoders::DecodeBase64Avx2, in, length, out);
    }
};

template <>
struct Kernel<Base64Kernel::Avx512> {
    static constexpr std::size_t kWidth = 64;
    [[gnu::target(QUENBRIX_AVX512)]] static std::uint64_t Classify(const char* in, std::uint8_t* values,
                                                                   std::uint64_t& ends) {
        return Classify64(in, values, ends);
    }
    static char* Pack(const std::uint8_t* values, std::size_t count, char* out) {
        return PackAvx512(values, count, out);
    }
    [[gnu::target("avx2")]] static bool DecodeLine(const char* in, std::size_t length, char* out,
                                                   bool scratch) {
        return length >= 32 && scratch ? DecodeLine32(in, length, out)
                                       : DecodeDataLine(decoders::DecodeBase64Avx2, in, length, out);
    }
};

#else

// Elsewhere every kernel is the plain one.
template <>
struct Kernel<Base64Kernel::Ssse3> : Kernel<Base64Kernel::Plain> {};
template <>
struct Kernel<Base64Kernel::Avx2> : Kernel<Base64Kernel::Plain> {};
template <>
struct Kernel<Base64Kernel::Avx512> : Kernel<Base64Kernel::Plain> {};

#endif

// Pad positions are 16-bit. What is held never exceeds kCapacity: less than kFlushAt values that can no
// longer be taken back, and at most one piece of a line (kLinePiece characters; "=" after two characters
// adds two zeros, so at most 4/3 values a character) and one vector step that can.
static_assert(Base64Stream::kCapacity <= 0xFFFF);
static_assert(Base64Stream::kCapacity >= Base64Stream::kFlushAt + Base64Stream::kLinePiece * 4 / 3 + 2 * 64);

inline bool StopsAt(const LineStops* stops, const char* in, std::size_t size, std::size_t at) {
    return stops != nullptr && stops->MayStart(static_cast<unsigned char>(in[at])) &&
           stops->Matches(std::string_view(in + at, size - at));
}

}  // namespace

bool LineStops::Add(std::string_view prefix) {
    if (prefix.empty() || prefix.size() > kMaxPrefixLength || m_count == kMaxPrefixes) {
        return false;
    }
    std::copy(prefix.begin(), prefix.end(), m_prefix[m_count].begin());
    m_length[m_count] = static_cast<std::uint8_t>(prefix.size());
    ++m_count;
    m_first[static_cast<unsigned char>(prefix.front())] = true;
    m_outsideData = m_outsideData && ClassOf(prefix.front()) > kLineEndChar;
    return true;
}

bool LineStops::Matches(std::string_view rest) const {
    if (rest.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < m_count; ++i) {
        const std::size_t n = std::min<std::size_t>(m_length[i], rest.size());
        if (std::memcmp(m_prefix[i].data(), rest.data(), n) == 0) {
            return true;
        }
    }
    return false;
}

std::size_t LineStops::FindIn(std::string_view data, bool atLineStart) const {
    std::size_t at = 0;
    while (at < data.size()) {
        if (atLineStart && MayStart(static_cast<unsigned char>(data[at])) && Matches(data.substr(at))) {
            return at;
        }
        const std::size_t end = at + FindLineEnd(data.data() + at, data.size() - at);
        if (end == data.size()) {
            break;
        }
        at = end + 1;
        if (data[end] == '\r') {
            if (at == data.size()) {
                break;  // whether a line starts behind it depends on the byte after it
            }
            at += data[at] == '\n' ? 1 : 0;
        }
        atLineStart = true;
    }
    return data.size();
}

bool KernelAvailable(Base64Kernel kernel) {
    switch (kernel) {
        case Base64Kernel::Plain:
            return true;
        case Base64Kernel::Ssse3:
            return decoders::HasSsse3();
        case Base64Kernel::Avx2:
            return decoders::HasAvx2();
        case Base64Kernel::Avx512:
#if defined(__x86_64__) || defined(__i386__)
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
#else
            return false;
#endif
    }
    return false;
}

Base64Kernel BestBase64Kernel() {
    static const Base64Kernel best = [] {
        for (const Base64Kernel k : {Base64Kernel::Avx512, Base64Kernel::Avx2, Base64Kernel::Ssse3}) {
            if (KernelAvailable(k)) {
                return k;
            }
        }
        return Base64Kernel::Plain;
    }();
    return best;
}

Base64Stream::Base64Stream(Base64Mode mode, Base64Kernel kernel)
    : m_mode(mode), m_kernel(KernelAvailable(kernel) ? kernel : Base64Kernel::Plain) {}

void Base64Stream::Reset() {
    m_length = 0;
    m_committed = 0;
    m_padCount = 0;
    m_secondPad = false;
    m_secondPadAtCommit = false;
    m_lineChars = 0;
    m_lineBad = false;
    m_atLineStart = true;
    m_afterCr = false;
    m_passedOver = 0;
}

void Base64Stream::Commit() {
    m_committed = m_length;
    m_secondPadAtCommit = m_secondPad;
    m_lineChars = 0;
}

void Base64Stream::Rollback() {
    m_length = m_committed;
    m_secondPad = m_secondPadAtCommit;
    while (m_padCount > 0 && m_pads[m_padCount - 1].end > m_committed) {
        --m_padCount;
    }
    m_lineChars = 0;
}

void Base64Stream::BadCharacter() {
    if (m_mode == Base64Mode::PassOverLines) {
        Rollback();
        m_lineBad = true;
        ++m_passedOver;
    }
}

void Base64Stream::LineEnd(char c) {
    if (m_mode == Base64Mode::PassOverLines) {
        // A bad line was taken back when it turned bad: what is held now is what came before it.
        Commit();
        m_lineBad = false;
    }
    m_atLineStart = true;
    m_afterCr = c == '\r';
}

void Base64Stream::Token(char c) {
    const std::uint8_t value = ClassOf(c);
    if (value < 64) {
        m_values[m_length++] = value;
        m_secondPad = false;
    } else {
        const std::size_t inGroup = m_length % 4;
        if (inGroup >= 2) {
            // Zeros complete the group, so that what follows starts a group of its own.
            while (m_length % 4 != 0) {
                m_values[m_length++] = 0;
            }
            m_pads[m_padCount++] = {static_cast<std::uint16_t>(m_length),
                                    static_cast<std::uint16_t>(inGroup - 1)};
            m_secondPad = inGroup == 2;
        } else if (inGroup == 0 && m_secondPad) {
            m_secondPad = false;
        } else {
            BadCharacter();
            return;
        }
    }
    if (m_mode == Base64Mode::PassOverLines && ++m_lineChars == kLinePiece) {
        Commit();
    }
}

bool Base64Stream::Step(const char* in, std::size_t size, std::size_t& at, const LineStops* stops) {
    const char c = in[at];
    if (m_atLineStart) {
        if (c == '\n' && m_afterCr) {
            // The LF of a CR LF: the same line end.
            m_afterCr = false;
            ++at;
            return true;
        }
        if (StopsAt(stops, in, size, at)) {
            return false;
        }
        m_atLineStart = false;
    }
    m_afterCr = false;
    const std::uint8_t kind = ClassOf(c);
    if (kind <= kPadChar) {
        if (!m_lineBad) {
            Token(c);
        }
    } else if (kind == kLineEndChar) {
        LineEnd(c);
    } else if (kind == kOtherChar && !m_lineBad) {
        BadCharacter();
    }
    ++at;
    return true;
}

template <Base64Kernel K>
std::size_t Base64Stream::Flush(char* out) {
    const std::size_t held = m_mode == Base64Mode::PassOverLines ? m_committed : m_length;
    const std::size_t limit = held / 4 * 4;
    char* o = out;
    std::size_t from = 0;
    std::size_t pad = 0;
    for (; pad < m_padCount && m_pads[pad].end <= limit; ++pad) {
        const std::size_t group = m_pads[pad].end - 4u;
        o = Kernel<K>::Pack(m_values.data() + from, group - from, o);
        char bytes[3];
        PackGroup(m_values.data() + group, bytes);
        std::memcpy(o, bytes, m_pads[pad].kept);
        o += m_pads[pad].kept;
        from = m_pads[pad].end;
    }
    o = Kernel<K>::Pack(m_values.data() + from, limit - from, o);
    // What stays moves to the front, still starting a group.
    std::memmove(m_values.data(), m_values.data() + limit, m_length - limit);
    m_length -= limit;
    m_committed -= std::min(m_committed, limit);
    std::size_t kept = 0;
    for (; pad < m_padCount; ++pad, ++kept) {
        m_pads[kept] = {static_cast<std::uint16_t>(m_pads[pad].end - limit), m_pads[pad].kept};
    }
    m_padCount = kept;
    return static_cast<std::size_t>(o - out);
}

template <Base64Kernel K>
[[gnu::always_inline]] inline Base64Stream::Result Base64Stream::DecodeWith(const char* in, std::size_t size,
                                                                            char* out,
                                                                            const LineStops* stops) {
    constexpr std::size_t kWidth = Kernel<K>::kWidth;
    const bool pieces = m_mode == Base64Mode::PassOverLines;
    // With no stop that a line of data could begin, a line end inside a step needs no look behind it.
    const bool plainLineEnds = stops == nullptr || stops->StartOutsideData();
    char* o = out;
    std::size_t at = 0;
    bool stopped = false;
    while (at < size && !stopped) {
        if ((pieces ? m_committed : m_length) >= kFlushAt) {
            o += Flush<K>(o);
        }
        if (m_lineBad) {
            // Nothing of a bad line counts until its end.
            at += FindLineEnd(in + at, size - at);
            if (at == size) {
                break;
            }
        } else if constexpr (kWidth > 0) {
            if (at + kWidth <= size && (!pieces || m_lineChars + kWidth < kLinePiece)) {
                alignas(64) std::uint8_t values[2 * kWidth];
                std::uint64_t ends = 0;
                const std::uint64_t other = Kernel<K>::Classify(in + at, values, ends);
                const std::uint64_t odd = other & ~ends;
                const std::size_t first =
                    other != 0 ? static_cast<std::size_t>(__builtin_ctzll(other)) : kWidth;
                const std::size_t count = static_cast<std::size_t>(__builtin_popcountll(ends));
                // The usual step: data, perhaps one line end (LF, CR LF) amid it. Its two runs of data
                // are stored at once, and its state set without a branch, which a line end at a
                // different place in every step would have the processor guess wrong.
                const std::uint64_t run = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
                const bool oneRun = other != 0 && (ends >> first) == run;
                if (odd == 0 && (plainLineEnds ? other == 0 || oneRun : other == 0 && !m_atLineStart)) {
                    std::memcpy(m_values.data() + m_length, values, kWidth);
                    std::memcpy(m_values.data() + m_length + first, values + first + count, kWidth);
                    const bool lineEnd = other != 0;
                    const bool endsStep = lineEnd && first + count == kWidth;
                    if (pieces) {
                        m_committed = lineEnd ? m_length + first : m_committed;
                        m_secondPadAtCommit = lineEnd ? first == 0 && m_secondPad : m_secondPadAtCommit;
                    }
                    m_lineChars = lineEnd ? kWidth - first - count : m_lineChars + kWidth;
                    m_secondPad = m_secondPad && count == kWidth;
                    m_atLineStart = endsStep;
                    m_afterCr = endsStep && in[at + kWidth - 1] == '\r';
                    m_length += kWidth - count;
                    at += kWidth;
                    continue;
                }
                // Runs of the alphabet between line ends, up to the first other byte, which the plain
                // step takes.
                const std::size_t limit = odd != 0 ? static_cast<std::size_t>(__builtin_ctzll(odd)) : kWidth;
                std::uint64_t lineEnds = limit == 64 ? ends : ends & ((std::uint64_t{1} << limit) - 1);
                std::size_t pos = 0;
                for (;;) {
                    const std::size_t next =
                        lineEnds != 0 ? static_cast<std::size_t>(__builtin_ctzll(lineEnds)) : limit;
                    if (next > pos) {
                        if (m_atLineStart) {
                            if (StopsAt(stops, in, size, at + pos)) {
                                stopped = true;
                                break;
                            }
                            m_atLineStart = false;
                            m_afterCr = false;
                        }
                        std::memcpy(m_values.data() + m_length, values + pos, kWidth);
                        m_secondPad = false;
                        m_length += next - pos;
                        m_lineChars += next - pos;
                    }
                    if (next == limit) {
                        pos = limit;
                        break;
                    }
                    lineEnds &= lineEnds - 1;
                    const char c = in[at + next];
                    pos = next + 1;
                    if (m_atLineStart) {
                        if (c == '\n' && m_afterCr) {
                            m_afterCr = false;
                            continue;
                        }
                        if (StopsAt(stops, in, size, at + next)) {
                            pos = next;
                            stopped = true;
                            break;
                        }
                    }
                    LineEnd(c);
                }
                at += pos;
                if (!stopped && pos < kWidth && !Step(in, size, at, stops)) {
                    stopped = true;
                }
                continue;
            }
        }
        if (!m_atLineStart && !m_lineBad) {
            // A run of the alphabet by the plain rule, short enough to stay within the held values.
            std::size_t end = std::min(size, at + 64);
            if (pieces) {
                end = std::min(end, at + (kLinePiece - 1 - m_lineChars));
            }
            const std::size_t start = at;
            for (std::uint8_t v; at < end && (v = ClassOf(in[at])) < 64; ++at) {
                m_values[m_length++] = v;
            }
            if (at > start) {
                m_secondPad = false;
                m_lineChars += at - start;
                continue;
            }
        }
        if (!Step(in, size, at, stops)) {
            stopped = true;
        }
    }
    o += Flush<K>(o);
    return {at, static_cast<std::size_t>(o - out), stopped};
}

namespace {

// Lines the rules take one after the other before the rest of a piece is left to them whole: where
// lines of data are rare, looking for them costs more than it gains.
constexpr int kMostRuleLines = 4;

}  // namespace

template <Base64Kernel K>
[[gnu::always_inline]] inline Base64Stream::Result Base64Stream::DecodeLines(const char* in, std::size_t size,
                                                                             char* out,
                                                                             const LineStops* stops) {
    const bool pieces = m_mode == Base64Mode::PassOverLines;
    char* const roomEnd = out + MaxOutput(size);
    char* o = out;
    std::size_t at = 0;
    std::size_t expected = 0;
    int ruleLines = 0;
    while (at < size) {
        // At a line start with nothing held but whole groups that can no longer be taken back, a line of
        // data decodes to what the rules would make of it; the held groups go out first.
        if (m_atLineStart && !m_lineBad && m_length % 4 == 0 && (!pieces || m_committed == m_length)) {
            if (m_length > 0) {
                o += Flush<K>(o);
            }
            // The state lives in locals while the lines are taken: stores into `out` could otherwise
            // be taken to change it, and make the compiler load it again for every line.
            bool afterCr = m_afterCr;
            bool took = false;
            bool stopped = false;
            for (;;) {
                if (afterCr && at < size && in[at] == '\n') {
                    ++at;  // the LF of a CR LF
                    afterCr = false;
                }
                if (at == size) {
                    break;
                }
                if (StopsAt(stops, in, size, at)) {
                    stopped = true;
                    break;
                }
                // Lines of data mostly have the length of the one before: a line end there saves the
                // scan (one earlier would make the line fail as data).
                const std::size_t length =
                    at + expected < size && (in[at + expected] == '\n' || in[at + expected] == '\r')
                        ? expected
                        : FindLineEnd(in + at, size - at);
                if (length == 0 || length % 4 != 0 || length > kLineRunChars || length == size - at ||
                    !Kernel<K>::DecodeLine(
                        in + at, length, o,
                        roomEnd - o >= static_cast<std::ptrdiff_t>(length / 4 * 3 + kLineScratch))) {
                    break;
                }
                o += length / 4 * 3;
                expected = length;
                at += length + 1;
                afterCr = in[at - 1] == '\r';
                took = true;
            }
            m_afterCr = afterCr;
            if (took) {
                m_secondPad = false;
                m_secondPadAtCommit = false;
                ruleLines = 0;
            }
            if (at == size || stopped) {
                return {at, static_cast<std::size_t>(o - out), stopped};
            }
        }
        // Any other line by the rules, alone: up to its line end, or the rest of the piece.
        std::size_t end = size;
        if (ruleLines < kMostRuleLines) {
            ++ruleLines;
            end = at + FindLineEnd(in + at, size - at);
            end += end < size ? 1 : 0;
        }
        const Result rules = DecodeWith<K>(in + at, end - at, o, stops);
        at += rules.consumed;
        o += rules.written;
        if (rules.stopped) {
            return {at, static_cast<std::size_t>(o - out), true};
        }
    }
    return {at, static_cast<std::size_t>(o - out), false};
}

struct Base64StreamLoops {
    using Result = Base64Stream::Result;
    static Result Plain(Base64Stream& s, std::string_view in, char* out, const LineStops* stops) {
        return s.DecodeLines<Base64Kernel::Plain>(in.data(), in.size(), out, stops);
    }
#if defined(__x86_64__) || defined(__i386__)
    [[gnu::target("ssse3")]] static Result Ssse3(Base64Stream& s, std::string_view in, char* out,
                                                 const LineStops* stops) {
        return s.DecodeLines<Base64Kernel::Ssse3>(in.data(), in.size(), out, stops);
    }
    [[gnu::target("avx2")]] static Result Avx2(Base64Stream& s, std::string_view in, char* out,
                                               const LineStops* stops) {
        return s.DecodeLines<Base64Kernel::Avx2>(in.data(), in.size(), out, stops);
    }
    [[gnu::target(QUENBRIX_AVX512)]] static Result Avx512(Base64Stream& s, std::string_view in, char* out,
                                                          const LineStops* stops) {
        return s.DecodeLines<Base64Kernel::Avx512>(in.data(), in.size(), out, stops);
    }
#else
    static Result Ssse3(Base64Stream& s, std::string_view in, char* out, const LineStops* stops) {
        return Plain(s, in, out, stops);
    }
    static Result Avx2(Base64Stream& s, std::string_view in, char* out, const LineStops* stops) {
        return Plain(s, in, out, stops);
    }
    static Result Avx512(Base64Stream& s, std::string_view in, char* out, const LineStops* stops) {
        return Plain(s, in, out, stops);
    }
#endif
};

Base64Stream::Result Base64Stream::Decode(std::string_view input, char* out, const LineStops* stops) {
    if (stops != nullptr && stops->Empty()) {
        stops = nullptr;
    }
    switch (m_kernel) {
        case Base64Kernel::Ssse3:
            return Base64StreamLoops::Ssse3(*this, input, out, stops);
        case Base64Kernel::Avx2:
            return Base64StreamLoops::Avx2(*this, input, out, stops);
        case Base64Kernel::Avx512:
            return Base64StreamLoops::Avx512(*this, input, out, stops);
        case Base64Kernel::Plain:
            break;
    }
    return Base64StreamLoops::Plain(*this, input, out, stops);
}

std::size_t Base64Stream::Finish(char* out) {
    if (m_mode == Base64Mode::PassOverLines && !m_lineBad) {
        Commit();
    }
    std::size_t written = Flush<Base64Kernel::Plain>(out);
    // A group left open: two or three characters still make whole bytes.
    if (m_length >= 2) {
        std::uint8_t group[4] = {m_values[0], m_values[1], m_length > 2 ? m_values[2] : std::uint8_t{0}, 0};
        char bytes[3];
        PackGroup(group, bytes);
        std::memcpy(out + written, bytes, m_length - 1);
        written += m_length - 1;
    }
    const std::size_t passedOver = m_passedOver;
    Reset();
    m_passedOver = passedOver;
    return written;
}

}  // namespace quenbrix
