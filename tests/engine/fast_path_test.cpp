// The vector scans, the vector decoders and the block reading must give exactly what the plain rules
// give. Each test runs both over many random inputs built to hit the places where a
// fast path could go wrong: odd characters, every count and length, the ends of 16- and 32-byte steps,
// and lines cut at block boundaries.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/base64/base64_decoders.h"
#include "formats/uu/group_decoders.h"
#include "formats/uu/uu_line_rules.h"
#include "io/file_buffer.h"
#include "recording_view.h"
#include "simd/byte_scan.h"
#include "temp_dir.h"
#include "uu_fixtures.h"
#include "uu_reader_trace.h"

namespace quenbrix::test {
namespace {

// Bytes drawn mostly from `common`, sometimes from the whole range.
std::string RandomText(std::mt19937& random, std::size_t size, std::string_view common) {
    std::string text(size, '\0');
    for (char& c : text) {
        const unsigned r = random();
        c = r % 8 == 0 ? static_cast<char>(r >> 8) : common[(r >> 8) % common.size()];
    }
    return text;
}

TEST(ByteScan, VectorScansMatchThePlainLoopsAtEveryLengthAndPosition) {
    std::mt19937 random(11);
    // Mostly ordinary data characters, with line ends and lower-case letters at the edges of a step.
    const std::string_view common = "MABZ`~ !_09-\x7f\x80\xff";
    for (int round = 0; round < 20000; ++round) {
        const std::size_t size = random() % 100;
        std::string text = RandomText(random, size + 32, common);
        // One or two marks at random places, most often near the 16- and 32-byte edges.
        for (int mark = 0; mark < 1 + static_cast<int>(random() % 2) && size > 0; ++mark) {
            const std::size_t near[] = {0, 15, 16, 31, 32, 47, 48, size - 1, random() % size};
            const std::size_t at = std::min(near[random() % 9], size - 1);
            const char marks[] = {'\r', '\n', 'a', 'z', 'q', '`' + 1, 'z' + 1};
            text[at] = marks[random() % 7];
        }
        // Bytes behind `size` must not be looked at: fill them with what would match.
        for (std::size_t i = size; i < text.size(); ++i) {
            text[i] = i % 2 ? '\n' : 'a';
        }
        const std::size_t offset = random() % 8;
        const char* data = text.data();
        const std::size_t length = size > offset ? size - offset : 0;
        SCOPED_TRACE(round);
        ASSERT_EQ(FindLineEnd(data + offset, length), plain::FindLineEnd(data + offset, length));
        ASSERT_EQ(FindLastLineEnd(data + offset, length), plain::FindLastLineEnd(data + offset, length));
        ASSERT_EQ(HasLowerAscii(data + offset, length), plain::HasLowerAscii(data + offset, length));
    }
}

std::string Decoded(decoders::LineDecoder decode, std::string_view payload, int count) {
    DecodedLine out;
    decode(payload, static_cast<std::int16_t>(count), out);
    return std::string(out.view());
}

TEST(GroupDecoders, EveryVectorDecoderMatchesThePlainRule) {
    struct Decoder {
        const char* name;
        bool available;
        decoders::LineDecoder decode;
    };
    const std::vector<Decoder> all = {
        {"ssse3", decoders::HasSsse3(), decoders::DecodeLineSsse3},
        {"avx2", decoders::HasAvx2(), decoders::DecodeLineAvx2},
        {"chosen", true, decoders::BestDecoder()},
    };
    std::mt19937 random(12);
    // The alphabet, the backquote, characters below the space and above the underscore; every other
    // round only characters up to the backquote, whose values fit six bits (a path of its own).
    const std::string_view common = "`!\"#0AMZ[\\]^_ \x01\t\x1f{|}~\x7f\x80\xc3\xff";
    std::string sixBits;
    for (int c = 0; c <= '`'; ++c) {
        sixBits += static_cast<char>(c);
    }
    for (int round = 0; round < 30000; ++round) {
        // Payload lengths around the step widths and up to a payload's limit; counts from below 0 to
        // above what a payload can carry, most of them near the standard 45.
        const std::size_t size = round % 3 == 0 ? 60 : random() % 120;
        const int count =
            round % 3 == 0 ? 40 + static_cast<int>(random() % 11) : static_cast<int>(random() % 270) - 20;
        std::string payload = RandomText(random, size, round % 2 == 0 ? common : sixBits);
        if (round % 2 == 1) {
            // RandomText mixes in a few bytes from the whole range: keep them to a few rounds.
            for (char& c : payload) {
                if (static_cast<unsigned char>(c) > '`' && round % 10 != 1) {
                    c = 'M';
                }
            }
        }
        const std::string expected = Decoded(decoders::DecodeLinePlain, payload, count);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(std::max(count, 0)));
        for (const Decoder& d : all) {
            if (d.available) {
                ASSERT_EQ(Decoded(d.decode, payload, count), expected)
                    << d.name << " count " << count << " size " << size << " round " << round;
            }
        }
        ASSERT_EQ(std::string(DecodeLine(payload, static_cast<std::int16_t>(count)).view()), expected);
    }
}

// The verdict and, for a line in the alphabet, the bytes.
std::pair<bool, std::string> Decoded(decoders::Base64Decoder decode, std::string_view data) {
    DecodedLine out;
    const bool valid = decode(data, out);
    return {valid, valid ? std::string(out.view()) : std::string()};
}

TEST(Base64Decoders, EveryVectorDecoderMatchesThePlainRule) {
    struct Decoder {
        const char* name;
        bool available;
        decoders::Base64Decoder decode;
    };
    const std::vector<Decoder> all = {
        {"ssse3", decoders::HasSsse3(), decoders::DecodeBase64Ssse3},
        {"avx2", decoders::HasAvx2(), decoders::DecodeBase64Avx2},
        {"chosen", true, decoders::BestBase64Decoder()},
    };
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto expectSame = [&all](std::string_view data) {
        const auto expected = Decoded(decoders::DecodeBase64Plain, data);
        for (const Decoder& d : all) {
            if (d.available) {
                ASSERT_EQ(Decoded(d.decode, data), expected)
                    << d.name << ", " << data.size() << " characters";
            }
        }
    };
    // Every byte value at every place of a line of the standard 60 characters and of a line of 47.
    std::mt19937 random(14);
    for (const std::size_t length : {60, 47}) {
        std::string line = RandomText(random, length, alphabet);
        for (char& c : line) {
            c = alphabet[static_cast<unsigned char>(c) % 64];
        }
        for (std::size_t at = 0; at < length; ++at) {
            for (int code = 0; code < 256; ++code) {
                std::string variant = line;
                variant[at] = static_cast<char>(code);
                expectSame(variant);
            }
        }
    }
    // Every length up to past a line's 255 characters, mostly within the alphabet.
    for (int round = 0; round < 20000; ++round) {
        const std::size_t length = random() % 270;
        std::string data = RandomText(random, length, alphabet);
        if (round % 4 != 0) {
            for (char& c : data) {
                c = alphabet[static_cast<unsigned char>(c) % 64];
            }
        }
        expectSame(data);
    }
}

// The line splitting of a text-mode TFileBuffer written out byte by byte: blocks of BlockSize cut back
// behind their last CR or LF, lines cut to 255 bytes, runs of line ends skipped within a block. Returns
// every line with the position (BufFilePos + BufPos) after it.
std::vector<std::pair<std::string, std::int64_t>> ReferenceLines(const std::string& file) {
    std::vector<std::pair<std::string, std::int64_t>> lines;
    auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
    std::size_t blockStart = 0;
    while (true) {
        std::size_t count = std::min(BlockSize, file.size() - blockStart);
        std::size_t last = count;
        while (last > 0 && !isEnd(file[blockStart + last - 1])) {
            --last;
        }
        if (last > 0) {
            count = last;
        }
        if (count == 0) {
            lines.emplace_back("", static_cast<std::int64_t>(blockStart) + 1);
            return lines;
        }
        std::size_t pos = 0;
        while (pos < count) {
            std::string line;
            while (pos < count && !isEnd(file[blockStart + pos])) {
                if (line.size() < kMaxLineLength) {
                    line += file[blockStart + pos];
                }
                ++pos;
            }
            while (pos < count && isEnd(file[blockStart + pos])) {
                ++pos;
            }
            lines.emplace_back(line, static_cast<std::int64_t>(blockStart + pos) + 1);
        }
        blockStart += count;
    }
}

struct StandardLineDecoder {
    const char* name;
    bool available;
    decoders::StandardLineDecoder decode;
};

const std::vector<StandardLineDecoder>& StandardLineDecoders() {
    static const std::vector<StandardLineDecoder> all = {
        {"plain", true, decoders::DecodeStandardLinesPlain},
        {"avx2", decoders::HasAvx2(), decoders::DecodeStandardLinesAvx2},
        {"chosen", true, decoders::BestStandardLineDecoder()},
    };
    return all;
}

TEST(StandardLineDecoders, TakeExactlyTheRunOfStandardLines) {
    const std::string a = "M" + std::string(60, '`') + "\n";
    const std::string b = "M" + std::string(30, '!') + std::string(30, '_') + "\r\n";
    // What the line rules make of a line.
    const auto bytes = [](const std::string& line) {
        return std::string(DecodeLine(std::string_view(line).substr(1, 60), 45).view());
    };
    const std::string aBytes = bytes(a);
    const std::string bBytes = bytes(b);
    // Each case: the block's bytes, the limit (0: the block's size), the room, and what is taken.
    struct Case {
        std::string block;
        std::size_t limit;
        std::size_t room;
        std::size_t consumed;
        std::string written;
    };
    constexpr std::size_t kRoom = 45 + decoders::kStandardLineScratch;
    const std::vector<Case> cases = {
        {a + b + "end\n", 0, 4 * kRoom, a.size() + b.size(), aBytes + bBytes},
        {a + a, 0, kRoom + 44, a.size(), aBytes},                       // room for one line and its scratch
        {a + a, 0, kRoom - 1, 0, ""},                                   // not even for one
        {a + b, a.size() + b.size() - 1, 4 * kRoom, a.size(), aBytes},  // b would cross it
        {a + "\n" + b, 0, 4 * kRoom, 0, ""},  // a run of line ends is the line rules' business
        {a + "\r" + b, 0, 4 * kRoom, 0, ""},  // so is a CR alone
        {a + "\r", 0, 4 * kRoom, 0, ""},      // and a CR LF the block's end may cut
        {b + a.substr(0, 61), 0, 4 * kRoom, b.size(), bBytes},  // a line without its end
        {"L" + a.substr(1), 0, 4 * kRoom, 0, ""},               // another count
        {"M" + a.substr(2), 0, 4 * kRoom, 0, ""},               // a short line
        {"M" + a, 0, 4 * kRoom, 0, ""},                         // a long one
    };
    for (const StandardLineDecoder& d : StandardLineDecoders()) {
        if (!d.available) {
            continue;
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            std::string out(c.room, '?');
            const decoders::LineRun run = d.decode(
                c.block.data(), c.block.size(), c.limit == 0 ? c.block.size() : c.limit, out.data(), c.room);
            EXPECT_EQ(run.consumed, c.consumed) << d.name << " case " << i;
            EXPECT_EQ(out.substr(0, run.written), c.written) << d.name << " case " << i;
        }
        // Any character out of range, at any place, ends the run before its line.
        for (std::size_t at = 1; at <= 60; ++at) {
            for (const char odd : {'a', static_cast<char>('`' + 1), '\x1f', '\x80'}) {
                std::string block = a + a;
                block[a.size() + at] = odd;
                std::string out(4 * kRoom, '?');
                EXPECT_EQ(d.decode(block.data(), block.size(), block.size(), out.data(), out.size()).consumed,
                          a.size())
                    << d.name << " at " << at;
            }
        }
    }
}

TEST(UuMemberReader, RunsOfStandardLinesGiveWhatTheLineRulesGive) {
    std::mt19937 random(14);
    const std::int64_t steps[] = {1, 61, 62, 63, 1000, 32768, 100000, std::int64_t{1} << 40};
    // Output blocks that are nearly full, at each size the block grows to.
    const std::size_t fills[] = {0, 32768, 65536, 131072, 262144};
    for (std::size_t round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        // A lead of every length up to more than two lines moves the block ends across every place of
        // the lines; about three blocks of lines.
        const std::string file = MixedUuLines(random, 1600, round);
        UuReadPlan plan;
        plan.step = steps[random() % std::size(steps)];
        plan.prefill = fills[random() % std::size(fills)];
        plan.prefill -= std::min<std::size_t>(plan.prefill, random() % 200);
        plan.passOverEveryOther = round % 4 == 0;
        const UuReadTrace expected = TraceUuReader(file, nullptr, plan);
        for (const StandardLineDecoder& d : StandardLineDecoders()) {
            if (!d.available) {
                continue;
            }
            const UuReadTrace got = TraceUuReader(file, d.decode, plan);
            ASSERT_EQ(got.stops, expected.stops) << d.name;
            ASSERT_EQ(got.blocks, expected.blocks) << d.name;
            ASSERT_TRUE(got.written == expected.written) << d.name;
        }
    }
}

TEST(UuMemberReader, LeavesTheLinesOfAnXxMemberToTheLineRules) {
    // An XX member (its first line holds lower-case letters) with lines that look like standard UU
    // lines, and a UU member of such lines.
    std::mt19937 random(15);
    const std::string_view xx = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string xxLine = "h";
    for (int i = 0; i < 60; ++i) {
        xxLine += xx[random() % 64];
    }
    std::string lookalikes;
    for (int n = 0; n < 40; ++n) {
        lookalikes += "M";
        for (int i = 0; i < 60; ++i) {
            lookalikes += static_cast<char>('A' + random() % 26);
        }
        lookalikes += "\n";
    }
    const std::string file =
        "begin 644 a.xx\n" + xxLine + "\n" + lookalikes + "end\nbegin 644 b.uu\n" + lookalikes + "end\n";
    const UuReadTrace expected = TraceUuReader(file, nullptr, UuReadPlan());
    // In the XX member the lookalikes are XX lines of 24 bytes ("M" counts 24 there); in the UU one,
    // standard lines of 45.
    ASSERT_EQ(expected.written.size(), 45u + 40 * 24u + 40 * 45u);
    for (const StandardLineDecoder& d : StandardLineDecoders()) {
        if (d.available) {
            const UuReadTrace got = TraceUuReader(file, d.decode, UuReadPlan());
            EXPECT_EQ(got.stops, expected.stops) << d.name;
            EXPECT_TRUE(got.written == expected.written) << d.name;
        }
    }
}

TEST(FileBufferTextMode, FastLineSplittingMatchesTheByteByByteRule) {
    std::mt19937 random(13);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Lines of every length from empty to longer than a block, ended by runs of CR and LF, so that
        // block ends fall inside lines, inside runs and right behind them.
        std::string file;
        const std::size_t target = 1 + random() % (3 * BlockSize);
        while (file.size() < target) {
            const unsigned kind = random() % 100;
            const std::size_t length = kind < 70   ? 61
                                       : kind < 95 ? random() % 300
                                                   : random() % (BlockSize + 500);
            file += RandomText(random, length, "M`!AZ aze");
            for (std::size_t e = 0, ends = random() % 4; e < ends; ++e) {
                file += random() % 2 ? '\r' : '\n';
            }
        }
        TempDir dir;
        WriteFile(dir / "in", file);
        RecordingView view;
        PosixFileSystem files;
        TFileBuffer buffer(view, files);
        buffer.OpenFile(dir / "in");
        ASSERT_TRUE(buffer.IsOpen);
        std::vector<std::pair<std::string, std::int64_t>> lines;
        while (!buffer.EndOfFile) {
            const std::string line(buffer.ReadLine());
            lines.emplace_back(line, buffer.BufFilePos + buffer.BufPos);
        }
        buffer.CloseFile();
        ASSERT_EQ(lines, ReferenceLines(file));
    }
}

}  // namespace
}  // namespace quenbrix::test
