#include "formats/yenc/yenc_decoders.h"

#include <array>

#include "formats/uu/group_decoders.h"

#if defined(__x86_64__) || defined(__i386__)
#define QUENBRIX_X86_DECODERS 1
#include <immintrin.h>
#endif

namespace quenbrix {

namespace decoders {

YencBlockResult DecodeYencPlain(YencState& state, const char* in, std::size_t size, char* out) {
    std::size_t written = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = in[i];
        const bool lineEnd = c == '\r' || c == '\n';
        switch (state) {
            case YencState::kLineStart:
                if (lineEnd) {
                    continue;
                }
                if (c == '=') {
                    state = YencState::kLineStartEscape;
                    continue;
                }
                out[written++] = static_cast<char>(c - 42);
                state = c == '.' ? YencState::kAfterLineStartDot : YencState::kInLine;
                continue;
            case YencState::kAfterLineStartDot:
                state = YencState::kInLine;
                if (c == '.') {
                    continue;  // the one that news transfer added
                }
                [[fallthrough]];
            case YencState::kInLine:
                if (lineEnd) {
                    state = YencState::kLineStart;
                } else if (c == '=') {
                    state = YencState::kEscape;
                } else {
                    out[written++] = static_cast<char>(c - 42);
                }
                continue;
            case YencState::kLineStartEscape:
                if (c == 'y') {
                    state = YencState::kLineStart;
                    return {i, written, true};
                }
                [[fallthrough]];
            case YencState::kEscape:
                if (lineEnd) {
                    state = YencState::kLineStart;  // an escape with nothing behind it on its line
                } else {
                    out[written++] = static_cast<char>(c - 42 - 64);
                    state = YencState::kInLine;
                }
                continue;
        }
    }
    return {size, written, false};
}

#if defined(QUENBRIX_X86_DECODERS)

namespace {

// One bit per byte of a step (bit k for byte k): where the "=", the line ends, the dots and the "y"s are.
struct StepMasks {
    std::uint64_t equals;
    std::uint64_t lineEnds;
    std::uint64_t dots;
    std::uint64_t ys;
};

// What a vector step does with its bytes, worked out from its masks in plain integer code.
struct StepPlan {
    // The step holds something only the plain rule decodes: a line that begins with "=y" (the data
    // ends) or "..", or an "=" that an "=" escapes.
    bool special;
    // Bytes worth 64 less (behind an escaping "="), and bytes that are data (not "=", CR or LF).
    std::uint64_t escaped;
    std::uint64_t keep;
    YencState next;
};

// `state` is kLineStart, kInLine or kEscape; `after` is the byte behind the step. The two states that
// look one byte ahead never cross a step: a step whose last byte begins a line with "=" or "." is
// special when the byte behind it makes it so, and otherwise that "=" escapes like any other and that
// "." is data like any other.
inline StepPlan PlanStep(const StepMasks& m, char after, YencState state, unsigned width) {
    const std::uint64_t all = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    const std::uint64_t last = std::uint64_t{1} << (width - 1);
    const std::uint64_t escapedFirst = state == YencState::kEscape ? 1 : 0;
    const std::uint64_t lineStarts = (m.lineEnds << 1 | (state == YencState::kLineStart ? 1 : 0)) & all;
    const std::uint64_t yNext = m.ys >> 1 | (after == 'y' ? last : 0);
    const std::uint64_t dotNext = m.dots >> 1 | (after == '.' ? last : 0);
    StepPlan plan;
    plan.escaped = (m.equals << 1 | escapedFirst) & all;
    plan.special =
        ((m.equals & plan.escaped) | (lineStarts & ((m.equals & yNext) | (m.dots & dotNext)))) != 0;
    plan.keep = ~(m.equals | m.lineEnds) & all;
    plan.next = (m.equals & last)     ? YencState::kEscape
                : (m.lineEnds & last) ? YencState::kLineStart
                                      : YencState::kInLine;
    return plan;
}

// For each 8-bit mask of bytes to keep, the pshufb indexes that move those bytes to the front, in order;
// the places behind them are 0x80 (a zero byte).
constexpr std::array<std::uint64_t, 256> MakeCompactTable() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t entry = 0;
        unsigned kept = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (mask & (1u << bit)) {
                entry |= static_cast<std::uint64_t>(bit) << (8 * kept++);
            }
        }
        for (; kept < 8; ++kept) {
            entry |= std::uint64_t{0x80} << (8 * kept);
        }
        table[mask] = entry;
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> kCompact = MakeCompactTable();

constexpr std::array<std::uint8_t, 256> MakeBitCounts() {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        counts[mask] =
            static_cast<std::uint8_t>((mask & 1) + (mask >> 1 & 1) + (mask >> 2 & 1) + (mask >> 3 & 1) +
                                      (mask >> 4 & 1) + (mask >> 5 & 1) + (mask >> 6 & 1) + (mask >> 7));
    }
    return counts;
}

constexpr std::array<std::uint8_t, 256> kBitCounts = MakeBitCounts();

// The same indexes for the upper 8 bytes of a 16-byte lane.
constexpr std::uint64_t kUpperHalf = 0x0808080808080808;

struct Ssse3Step {
    static constexpr unsigned kWidth = 16;

    [[gnu::target("ssse3")]] static __m128i Load(const char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }

    [[gnu::target("ssse3")]] static std::uint64_t Where(__m128i v, char c) {
        return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
    }

    [[gnu::target("ssse3")]] static StepMasks Scan(const char* at) {
        const __m128i v = Load(at);
        return {Where(v, '='), Where(v, '\r') | Where(v, '\n'), Where(v, '.'), Where(v, 'y')};
    }

    // 0xFF in every byte whose bit is set.
    [[gnu::target("ssse3")]] static __m128i Expand(std::uint64_t bits) {
        const __m128i spread =
            _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)),
                             _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
        const __m128i select = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201));
        return _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
    }

    [[gnu::target("ssse3")]] static std::size_t Store(const char* at, std::uint64_t escaped,
                                                      std::uint64_t keep, char* out) {
        const __m128i offsets =
            _mm_add_epi8(_mm_set1_epi8(42), _mm_and_si128(Expand(escaped), _mm_set1_epi8(64)));
        const __m128i bytes = _mm_sub_epi8(Load(at), offsets);
        const unsigned low = keep & 0xFF;
        const unsigned high = keep >> 8 & 0xFF;
        const __m128i order = _mm_set_epi64x(static_cast<long long>(kCompact[high] | kUpperHalf),
                                             static_cast<long long>(kCompact[low]));
        const __m128i packed = _mm_shuffle_epi8(bytes, order);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kBitCounts[low]),
                         _mm_unpackhi_epi64(packed, packed));
        return kBitCounts[low] + kBitCounts[high];
    }
};

// Two 32-byte halves a step, so that the plan, in integer code, is made once for 64 bytes.
struct Avx2Step {
    static constexpr unsigned kWidth = 64;

    [[gnu::target("avx2")]] static __m256i Load(const char* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }

    [[gnu::target("avx2")]] static std::uint64_t Where(__m256i low, __m256i high, char c) {
        const __m256i cs = _mm256_set1_epi8(c);
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cs))) |
               static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cs))))
                   << 32;
    }

    [[gnu::target("avx2")]] static StepMasks Scan(const char* at) {
        const __m256i low = Load(at);
        const __m256i high = Load(at + 32);
        return {Where(low, high, '='), Where(low, high, '\r') | Where(low, high, '\n'), Where(low, high, '.'),
                Where(low, high, 'y')};
    }

    [[gnu::target("avx2")]] static __m256i Expand(std::uint64_t bits) {
        const __m256i spread =
            _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                                _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
                                                 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
    }

    // 32 bytes at `at` into `out`, the ones `keep` marks; returns how many.
    [[gnu::target("avx2,popcnt")]] static std::size_t StoreHalf(const char* at, std::uint64_t escaped,
                                                                std::uint64_t keep, char* out) {
        const __m256i offsets =
            _mm256_add_epi8(_mm256_set1_epi8(42), _mm256_and_si256(Expand(escaped), _mm256_set1_epi8(64)));
        const __m256i bytes = _mm256_sub_epi8(Load(at), offsets);
        const unsigned k0 = keep & 0xFF;
        const unsigned k1 = keep >> 8 & 0xFF;
        const unsigned k2 = keep >> 16 & 0xFF;
        const unsigned k3 = keep >> 24 & 0xFF;
        const __m256i order = _mm256_setr_epi64x(
            static_cast<long long>(kCompact[k0]), static_cast<long long>(kCompact[k1] | kUpperHalf),
            static_cast<long long>(kCompact[k2]), static_cast<long long>(kCompact[k3] | kUpperHalf));
        // Each 8-byte quarter packed to its front, then the four put one behind the other.
        const __m256i packed = _mm256_shuffle_epi8(bytes, order);
        const __m128i front = _mm256_castsi256_si128(packed);
        const __m128i back = _mm256_extracti128_si256(packed, 1);
        std::size_t at8 = 0;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), front);
        at8 += static_cast<std::size_t>(__builtin_popcount(k0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at8), _mm_unpackhi_epi64(front, front));
        at8 += static_cast<std::size_t>(__builtin_popcount(k1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at8), back);
        at8 += static_cast<std::size_t>(__builtin_popcount(k2));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at8), _mm_unpackhi_epi64(back, back));
        return at8 + static_cast<std::size_t>(__builtin_popcount(k3));
    }

    [[gnu::target("avx2,popcnt")]] static std::size_t Store(const char* at, std::uint64_t escaped,
                                                            std::uint64_t keep, char* out) {
        const std::size_t low = StoreHalf(at, escaped, keep, out);
        return low + StoreHalf(at + 32, escaped >> 32, keep >> 32, out + low);
    }
};

struct Avx512Step {
    static constexpr unsigned kWidth = 64;

    [[gnu::target("avx512bw")]] static __m512i Load(const char* at) { return _mm512_loadu_si512(at); }

    [[gnu::target("avx512bw")]] static std::uint64_t Where(__m512i v, char c) {
        return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
    }

    [[gnu::target("avx512bw")]] static StepMasks Scan(const char* at) {
        const __m512i v = Load(at);
        return {Where(v, '='), Where(v, '\r') | Where(v, '\n'), Where(v, '.'), Where(v, 'y')};
    }

    [[gnu::target("avx512bw,avx512vbmi2,popcnt")]] static std::size_t Store(const char* at,
                                                                            std::uint64_t escaped,
                                                                            std::uint64_t keep, char* out) {
        const __m512i data = _mm512_sub_epi8(Load(at), _mm512_set1_epi8(42));
        const __m512i bytes = _mm512_mask_sub_epi8(data, escaped, data, _mm512_set1_epi8(64));
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
        return static_cast<std::size_t>(__builtin_popcountll(keep));
    }
};

// The loop every vector decoder runs: a step of Step::kWidth bytes at a time while one more byte is left
// behind it (PlanStep looks at it), the plain rule for special steps, for the one byte that a state
// looking ahead needs, and for the block's last bytes. A step writes no further than its own width
// from where the output stands, and the output never runs ahead of the input, so it stays inside the
// `size` bytes the caller provides.
template <class Step>
inline YencBlockResult DecodeSteps(YencState& state, const char* in, std::size_t size, char* out) {
    constexpr std::size_t width = Step::kWidth;
    std::size_t i = 0;
    std::size_t written = 0;
    while (i + width < size) {
        if (state == YencState::kLineStartEscape || state == YencState::kAfterLineStartDot) {
            const YencBlockResult one = DecodeYencPlain(state, in + i, 1, out + written);
            written += one.written;
            if (one.ended) {
                return {i, written, true};
            }
            ++i;
            continue;
        }
        const StepPlan plan = PlanStep(Step::Scan(in + i), in[i + width], state, Step::kWidth);
        if (plan.special) {
            const YencBlockResult step = DecodeYencPlain(state, in + i, width, out + written);
            written += step.written;
            if (step.ended) {
                return {i + step.consumed, written, true};
            }
        } else {
            written += Step::Store(in + i, plan.escaped, plan.keep, out + written);
            state = plan.next;
        }
        i += width;
    }
    const YencBlockResult rest = DecodeYencPlain(state, in + i, size - i, out + written);
    return {i + rest.consumed, written + rest.written, rest.ended};
}

}  // namespace

bool HasAvx512Vbmi2() {
    static const bool has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
    return has;
}

// flatten: the steps, compiled for their instruction sets, are inlined into the loop only here, where
// the instruction set is the caller's too.
[[gnu::target("ssse3"), gnu::flatten]] YencBlockResult DecodeYencSsse3(YencState& state, const char* in,
                                                                       std::size_t size, char* out) {
    return DecodeSteps<Ssse3Step>(state, in, size, out);
}

[[gnu::target("avx2,popcnt"), gnu::flatten]] YencBlockResult DecodeYencAvx2(YencState& state, const char* in,
                                                                            std::size_t size, char* out) {
    return DecodeSteps<Avx2Step>(state, in, size, out);
}

[[gnu::target("avx512bw,avx512vbmi2,popcnt"), gnu::flatten]] YencBlockResult DecodeYencAvx512(
    YencState& state, const char* in, std::size_t size, char* out) {
    return DecodeSteps<Avx512Step>(state, in, size, out);
}

YencDecoder BestYencDecoder() {
    return HasAvx512Vbmi2() ? DecodeYencAvx512
           : HasAvx2()      ? DecodeYencAvx2
           : HasSsse3()     ? DecodeYencSsse3
                            : DecodeYencPlain;
}

#else

bool HasAvx512Vbmi2() {
    return false;
}

YencBlockResult DecodeYencSsse3(YencState& state, const char* in, std::size_t size, char* out) {
    return DecodeYencPlain(state, in, size, out);
}

YencBlockResult DecodeYencAvx2(YencState& state, const char* in, std::size_t size, char* out) {
    return DecodeYencPlain(state, in, size, out);
}

YencBlockResult DecodeYencAvx512(YencState& state, const char* in, std::size_t size, char* out) {
    return DecodeYencPlain(state, in, size, out);
}

YencDecoder BestYencDecoder() {
    return DecodeYencPlain;
}

#endif

}  // namespace decoders

YencBlockResult DecodeYencBlock(YencState& state, const char* in, std::size_t size, char* out) {
    static const decoders::YencDecoder best = decoders::BestYencDecoder();
    return best(state, in, size, out);
}

}  // namespace quenbrix
