#include "simd/crc32.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#define QUENBRIX_X86_CRC 1
#include <immintrin.h>
#endif

namespace quenbrix {

namespace {

// The polynomial with x^0 in the top bit, as the register shifts right.
constexpr std::uint32_t kPolynomial = 0xEDB88320;

using Tables = std::array<std::array<std::uint32_t, 256>, 16>;

// tables[0][b] is the register after shifting the byte b out; tables[k][b] the same for a byte that has
// k more zero bytes behind it, so sixteen lookups stand for sixteen bytes.
constexpr Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t reg = b;
        for (int bit = 0; bit < 8; ++bit) {
            reg = reg & 1 ? reg >> 1 ^ kPolynomial : reg >> 1;
        }
        tables[0][b] = reg;
    }
    for (std::size_t k = 1; k < 16; ++k) {
        for (std::size_t b = 0; b < 256; ++b) {
            const std::uint32_t prev = tables[k - 1][b];
            tables[k][b] = prev >> 8 ^ tables[0][prev & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

inline std::uint32_t Load32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The register (not inverted) carried over p[0, size).
std::uint32_t SliceRegister(std::uint32_t reg, const unsigned char* p, std::size_t size) {
    const auto& t = kTables;
    for (; size >= 16; p += 16, size -= 16) {
        const std::uint32_t a = Load32(p) ^ reg;
        const std::uint32_t b = Load32(p + 4);
        const std::uint32_t c = Load32(p + 8);
        const std::uint32_t d = Load32(p + 12);
        reg = t[15][a & 0xFF] ^ t[14][a >> 8 & 0xFF] ^ t[13][a >> 16 & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][b >> 8 & 0xFF] ^ t[9][b >> 16 & 0xFF] ^ t[8][b >> 24] ^ t[7][c & 0xFF] ^
              t[6][c >> 8 & 0xFF] ^ t[5][c >> 16 & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^
              t[2][d >> 8 & 0xFF] ^ t[1][d >> 16 & 0xFF] ^ t[0][d >> 24];
    }
    // Fewer than 16 bytes are left: four at a time, then the last few one by one.
    for (; size >= 4; p += 4, size -= 4) {
        const std::uint32_t a = Load32(p) ^ reg;
        reg = t[3][a & 0xFF] ^ t[2][a >> 8 & 0xFF] ^ t[1][a >> 16 & 0xFF] ^ t[0][a >> 24];
    }
    for (; size > 0; ++p, --size) {
        reg = reg >> 8 ^ t[0][(reg ^ *p) & 0xFF];
    }
    return reg;
}

// a·b modulo the polynomial, both in the register's bit order (x^0 in bit 31).
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
        if (a & bit) {
            product ^= b;
        }
        b = b & 1 ? b >> 1 ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(2^k) modulo the polynomial for k = 0..66: enough for a shift of 2^64 bytes, 2^67 bits.
std::array<std::uint32_t, 67> MakePowers() {
    std::array<std::uint32_t, 67> powers{};
    powers[0] = 1u << 30;  // x^1
    for (std::size_t k = 1; k < powers.size(); ++k) {
        powers[k] = MultiplyModP(powers[k - 1], powers[k - 1]);
    }
    return powers;
}

}  // namespace

namespace crc {

std::uint32_t Crc32Slicing(std::uint32_t crc, const void* data, std::size_t size) {
    return ~SliceRegister(~crc, static_cast<const unsigned char*>(data), size);
}

#if defined(QUENBRIX_X86_CRC)

bool HasClmul() {
    static const bool has = __builtin_cpu_supports("pclmul");
    return has;
}

namespace {

// x folded forward over 128 bits (or 512 with the other constants) and added to `next`: the two halves
// of x multiplied by x^(distance + 64) and x^distance modulo the polynomial, bit-reflected.
[[gnu::target("pclmul")]] inline __m128i Fold(__m128i x, __m128i constants, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(x, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

[[gnu::target("pclmul")]] inline __m128i Load16(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

[[gnu::target("pclmul")]] std::uint32_t Crc32Clmul(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    if (size < 64) {
        return Crc32Slicing(crc, data, size);
    }
    // The register goes into the first four bytes; from then on four lanes of 16 bytes are each
    // carried 64 bytes forward at a time, independently, so the multiplications overlap.
    __m128i x0 = _mm_xor_si128(Load16(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
    __m128i x1 = Load16(p + 16);
    __m128i x2 = Load16(p + 32);
    __m128i x3 = Load16(p + 48);
    p += 64;
    size -= 64;
    const __m128i by512 = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
    for (; size >= 64; p += 64, size -= 64) {
        x0 = Fold(x0, by512, Load16(p));
        x1 = Fold(x1, by512, Load16(p + 16));
        x2 = Fold(x2, by512, Load16(p + 32));
        x3 = Fold(x3, by512, Load16(p + 48));
    }
    const __m128i by128 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);
    __m128i x = Fold(Fold(Fold(x0, by128, x1), by128, x2), by128, x3);
    for (; size >= 16; p += 16, size -= 16) {
        x = Fold(x, by128, Load16(p));
    }
    // x is congruent to everything so far: its 16 bytes through the tables, from a register of zero,
    // leave the register those bytes would have left; the last bytes follow.
    alignas(16) unsigned char rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    return ~SliceRegister(SliceRegister(0, rest, 16), p, size);
}

Crc32Function BestCrc32() {
    return HasClmul() ? Crc32Clmul : Crc32Slicing;
}

#else

bool HasClmul() {
    return false;
}

std::uint32_t Crc32Clmul(std::uint32_t crc, const void* data, std::size_t size) {
    return Crc32Slicing(crc, data, size);
}

Crc32Function BestCrc32() {
    return Crc32Slicing;
}

#endif

}  // namespace crc

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    static const crc::Crc32Function best = crc::BestCrc32();
    return best(crc, data, size);
}

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) {
    static const std::array<std::uint32_t, 67> powers = MakePowers();
    // A's CRC moved past B's 8·lengthB bits (times x^(8·lengthB)), then B's added: the pre- and
    // post-inversions of the two cancel out in between, as the register is linear in its input.
    std::uint32_t shift = 1u << 31;  // x^0
    for (std::size_t k = 3; lengthB != 0; lengthB >>= 1, ++k) {
        if (lengthB & 1) {
            shift = MultiplyModP(powers[k], shift);
        }
    }
    return MultiplyModP(shift, crcA) ^ crcB;
}

}  // namespace quenbrix
