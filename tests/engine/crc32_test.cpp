// The CRC-32 paths (tables and carry-less multiply) must give zlib's values, agree with a register
// shifted one bit at a time for every length and alignment, continue from an earlier CRC, and combine
// the CRCs of two pieces into the CRC of both.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "simd/crc32.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

// The polynomial division written out bit by bit, as the CRC is defined.
std::uint32_t BitwiseCrc(std::uint32_t crc, std::string_view bytes) {
    std::uint32_t reg = ~crc;
    for (const char c : bytes) {
        reg ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            reg = reg & 1 ? reg >> 1 ^ 0xEDB88320 : reg >> 1;
        }
    }
    return ~reg;
}

struct Path {
    const char* name;
    bool available;
    crc::Crc32Function crc;
};

std::vector<Path> Paths() {
    return {{"slicing", true, crc::Crc32Slicing},
            {"clmul", crc::HasClmul(), crc::Crc32Clmul},
            {"chosen", true, Crc32}};
}

TEST(Crc32, GivesTheKnownValues) {
    const struct {
        std::string bytes;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string(32, '\0'), 0x190A55AD},
        {std::string(32, '\xff'), 0xFF6CAB0B},
    };
    for (const Path& path : Paths()) {
        for (const auto& c : cases) {
            if (path.available) {
                EXPECT_EQ(path.crc(0, c.bytes.data(), c.bytes.size()), c.crc)
                    << path.name << " " << c.bytes.size();
            }
        }
    }
}

// Lengths across the 16-, 64-byte steps and the fold's start, from every alignment, continued from a
// CRC that is not 0.
TEST(Crc32, EveryPathMatchesTheBitwiseRegister) {
    const std::string data = RandomBytes(5000, 31);
    std::mt19937 random(32);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n) {
        lengths.push_back(n);
    }
    for (int i = 0; i < 40; ++i) {
        lengths.push_back(300 + random() % 4600);
    }
    for (const std::size_t length : lengths) {
        const std::size_t offset = random() % 16;
        const std::string_view bytes = std::string_view(data).substr(offset, length);
        const std::uint32_t start = length % 2 ? random() : 0;
        const std::uint32_t expected = BitwiseCrc(start, bytes);
        for (const Path& path : Paths()) {
            if (path.available) {
                ASSERT_EQ(path.crc(start, bytes.data(), bytes.size()), expected)
                    << path.name << " length " << length << " offset " << offset;
            }
        }
    }
}

TEST(Crc32, CombineGivesTheCrcOfBothPieces) {
    const std::string data = RandomBytes(3000, 33);
    std::mt19937 random(34);
    for (int round = 0; round < 300; ++round) {
        const std::size_t split = round < 3 ? std::size_t{0} : random() % data.size();
        const std::size_t end = round == 1 ? split : split + random() % (data.size() - split + 1);
        const std::string_view a = std::string_view(data).substr(0, split);
        const std::string_view b = std::string_view(data).substr(split, end - split);
        ASSERT_EQ(Crc32Combine(Crc32(0, a.data(), a.size()), Crc32(0, b.data(), b.size()), b.size()),
                  Crc32(0, data.data(), end))
            << "split " << split << " end " << end;
    }
}

// Lengths far beyond what a test can hash: combining must not depend on how the pieces are grouped, so
// the powers of x for every bit of a 64-bit length are right.
TEST(Crc32, CombineOfHugeLengthsIsAssociative) {
    std::mt19937_64 random(35);
    for (int round = 0; round < 200; ++round) {
        const auto a = static_cast<std::uint32_t>(random());
        const auto b = static_cast<std::uint32_t>(random());
        const auto c = static_cast<std::uint32_t>(random());
        const std::uint64_t lengthB = random() >> (1 + random() % 63);
        const std::uint64_t lengthC = random() >> (1 + random() % 63);
        ASSERT_EQ(Crc32Combine(Crc32Combine(a, b, lengthB), c, lengthC),
                  Crc32Combine(a, Crc32Combine(b, c, lengthC), lengthB + lengthC))
            << lengthB << " " << lengthC;
    }
}

}  // namespace
}  // namespace quenbrix::test
