// The yEnc data rules, the vector decoders against the plain rule, blocks cut anywhere, the fixtures
// against the peer decoders python3-sabyenc and python3-yenc, and the peers' encodings decoded.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/uu/group_decoders.h"
#include "formats/yenc/yenc_decoders.h"
#include "formats/yenc/yenc_keywords.h"
#include "simd/crc32.h"
#include "uu_fixtures.h"
#include "yenc_fixtures.h"

namespace quenbrix::test {
namespace {

// One row of the list the tests loop over. Check `available` before calling `decode`, because
// running instructions the CPU lacks would end the whole test program; `name` shows up in the
// failure message.
struct Decoder {
    const char* name;
    bool available;
    decoders::YencDecoder decode;
};

// "chosen" is DecodeYencBlock, the entry point the member and peer tests use as well. It counts as
// available on every machine, so at least one decoder is compared with the plain rule even where
// no vector set is present.
std::vector<Decoder> VectorDecoders() {
    return {{"ssse3", decoders::HasSsse3(), decoders::DecodeYencSsse3},
            {"avx2", decoders::HasAvx2(), decoders::DecodeYencAvx2},
            {"avx512", decoders::HasAvx512Vbmi2(), decoders::DecodeYencAvx512},
            {"chosen", true, DecodeYencBlock}};
}

// What decoding a text gives: the bytes, where it stopped (an index into the whole text), whether the
// data ended and the state left.
struct Outcome {
    std::string bytes;
    std::size_t consumed = 0;
    bool ended = false;
    YencState state = YencState::kLineStart;

    // Compares all four fields, so a decoder that gives the right bytes but stops elsewhere or
    // leaves another state still fails.
    bool operator==(const Outcome&) const = default;
};

// Prints the number of bytes instead of the bytes, which may be binary and thousands long. Two
// outcomes that differ only in content therefore print alike.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << o.bytes.size() << " bytes, consumed " << o.consumed << (o.ended ? ", ended" : "")
               << ", state " << static_cast<int>(o.state);
}

// The text in blocks that end at `cuts` (ascending), each decoded into an output of exactly its size,
// until the data ends.
Outcome Decode(decoders::YencDecoder decode, std::string_view text, const std::vector<std::size_t>& cuts = {},
               YencState state = YencState::kLineStart) {
    Outcome outcome;
    outcome.state = state;
    std::size_t from = 0;
    // The text's size closes the list, so the rest behind the last cut is decoded too. Cuts {3, 5}
    // in a text of 8 give the blocks 0-3, 3-5 and 5-8. A cut past the text's end would make an
    // invalid range below.
    std::vector<std::size_t> ends = cuts;
    ends.push_back(text.size());
    for (const std::size_t to : ends) {
        // Each block is copied into a buffer of its own, so what the decoder needs to know of
        // earlier blocks can reach it only through the state, and a memory checker can notice a
        // read past the block's end.
        std::vector<char> block(text.begin() + static_cast<std::ptrdiff_t>(from),
                                text.begin() + static_cast<std::ptrdiff_t>(to));
        std::vector<char> out(block.size());
        // The call updates `outcome.state` in place, which is how an escape or a line start cut in
        // two carries over into the next block.
        const YencBlockResult r = decode(outcome.state, block.data(), block.size(), out.data());
        // A decoder may not write more than it reads; an output of the block's own size relies on
        // that.
        EXPECT_LE(r.written, r.consumed);
        outcome.bytes.append(out.data(), r.written);
        outcome.consumed = from + r.consumed;
        if (r.ended) {
            outcome.ended = true;
            return outcome;
        }
        // The next block starts at `to` whatever was consumed, so characters left over here would
        // be silently skipped.
        EXPECT_EQ(r.consumed, block.size());
        from = to;
    }
    return outcome;
}

TEST(YencData, PlainRuleDecodesEachCase) {
    using S = YencState;
    using namespace std::string_literals;
    // The `s` suffix keeps the NULs: as a plain C string, "\x00\x01\x02" would turn into an empty
    // std::string.
    const struct {
        const char* what;
        std::string text;
        S start;
        // Worked out by hand: "*" is 42 and gives 0, while 0x29 is 41 and wraps round to 0xff. An
        // escaped character loses another 64, so "=@" gives 64 - 64 - 42 = -42, which is 0xd6.
        std::string bytes;
        // When the data ends, this is the index of the "y", behind the "=". "*\r\n=yend" gives 4,
        // and a block that starts with the "y" gives 0, as its "=" was consumed with the block
        // before.
        std::size_t consumed;
        bool ended;
        S end;
    } cases[] = {
        {"character minus 42", "*+,\xff\x29"s, S::kLineStart, "\x00\x01\x02\xd5\xff"s, 5, false, S::kInLine},
        {"escapes: NUL, LF, CR, =, and = itself", "=@=J=M=}=="s, S::kLineStart, "\xd6\xe0\xe3\x13\xd3"s, 10,
         false, S::kInLine},
        {"CR LF and LF end lines and are no data", "*\r\n+\n\n,\r"s, S::kInLine, "\x00\x01\x02"s, 8, false,
         S::kLineStart},
        {"an escape at the end of a line is dropped", "*=\r\n=\n+"s, S::kLineStart, "\x00\x01"s, 7, false,
         S::kInLine},
        {"a leading .. is one .", "..*\n.*\n*..\n..."s, S::kLineStart,
         "\x04\x00\x04\x00\x00\x04\x04\x04\x04"s, 14, false, S::kInLine},
        {"=y at a line start ends the data", "*\r\n=yend size=1\r\n"s, S::kLineStart, "\x00"s, 4, true,
         S::kLineStart},
        {"=y inside a line is an escape", "*=y\n"s, S::kLineStart, "\x00\x0f"s, 4, false, S::kLineStart},
        {"a keyword line first", "=ypart begin=1"s, S::kLineStart, ""s, 1, true, S::kLineStart},
        {"a keyword line after a doubled dot is data", "..=y"s, S::kLineStart, "\x04\x0f"s, 4, false,
         S::kInLine},
        {"an escape from the block before", "@*"s, S::kEscape, "\xd6\x00"s, 2, false, S::kInLine},
        {"an escape from the block before, then a line end", "\n*"s, S::kEscape, "\x00"s, 2, false,
         S::kInLine},
        {"a line-start = from the block before, then y", "yend"s, S::kLineStartEscape, ""s, 0, true,
         S::kLineStart},
        {"a line-start = from the block before, then data", "@"s, S::kLineStartEscape, "\xd6"s, 1, false,
         S::kInLine},
        {"a line-start . from the block before, then .", ".*"s, S::kAfterLineStartDot, "\x00"s, 2, false,
         S::kInLine},
        {"a block ending in an escape", "*="s, S::kLineStart, "\x00"s, 2, false, S::kEscape},
        {"a block ending in a line-start =", "*\n="s, S::kInLine, "\x00"s, 3, false, S::kLineStartEscape},
        {"a block ending in a line-start .", "\n."s, S::kInLine, "\x04"s, 2, false, S::kAfterLineStartDot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome expected{c.bytes, c.consumed, c.ended, c.end};
        EXPECT_EQ(Decode(decoders::DecodeYencPlain, c.text, {}, c.start), expected);
        for (const Decoder& d : VectorDecoders()) {
            if (d.available) {
                EXPECT_EQ(Decode(d.decode, c.text, {}, c.start), expected) << d.name;
            }
        }
    }
}

// Text that is mostly ordinary characters with the ones the rules treat apart crowded in.
std::string RandomYencText(std::mt19937& random, std::size_t size) {
    // Characters listed twice are drawn twice as often. The size comes from `sizeof` less the
    // terminator, 15 characters, because the NUL inside the list would stop a search for its end.
    static constexpr char kCommon[] = "==\r\n\n..y*A\x80\xff\x00\t ";
    std::string text(size, '\0');
    for (char& c : text) {
        const unsigned r = random();
        // One random number serves three purposes: its low two bits choose the list one time in
        // four, the bits from 8 up pick the entry, and bits 16 to 23 make the ordinary character.
        c = r % 4 == 0 ? kCommon[(r >> 8) % (sizeof kCommon - 1)] : static_cast<char>(r >> 16);
    }
    return text;
}

TEST(YencData, EveryVectorDecoderMatchesThePlainRuleOnRandomText) {
    // A fixed seed gives the same texts on every run, so the round number in a failure is enough
    // to find the case again.
    std::mt19937 random(41);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t size = round % 10 == 0 ? 1000 + random() % 3000 : random() % 300;
        const std::string text = RandomYencText(random, size);
        std::vector<std::size_t> cuts;
        // Up to four strictly ascending cuts below the size. The first may be 0, which makes an
        // empty first block that has to leave the state as it was.
        for (std::size_t at = random() % 200; at < size && cuts.size() < 4; at += 1 + random() % 200) {
            cuts.push_back(at);
        }
        // Covers the five states used in the table above as long as their values run from 0 to 4;
        // a further state needs a larger modulus.
        const auto start = static_cast<YencState>(random() % 5);
        const Outcome expected = Decode(decoders::DecodeYencPlain, text, cuts, start);
        for (const Decoder& d : VectorDecoders()) {
            if (d.available) {
                ASSERT_EQ(Decode(d.decode, text, cuts, start), expected) << d.name << " round " << round;
            }
        }
    }
}

// Each pattern the rules treat apart at every offset across the steps of every width, and the text cut
// into two blocks at every point around it.
TEST(YencData, EveryVectorDecoderMatchesThePlainRuleAroundEachPatternAndCut) {
    const std::string patterns[] = {"=y",   "\n=y", "\r\n=yend", "\n..", "\n.*", "==", "=\n", "=\r\n",
                                    "\n=@", "=",    "\r\n",      "\n\n", "\r",   "..", "\n="};
    std::mt19937 random(42);
    std::string filler(200, '\0');
    for (char& c : filler) {
        // None of these ten characters is "=", ".", CR or LF, so the pattern placed later is what
        // sets the special rules off. The "y" matters only behind an "=".
        c = static_cast<char>("*+ABCxyz\x80\xff"[random() % 10]);
    }
    for (const std::string& pattern : patterns) {
        // Positions up to 140 reach past two steps of 64 bytes, and the 200 characters of filler
        // leave at least 60 behind the pattern.
        for (std::size_t at = 0; at + pattern.size() <= 140; ++at) {
            std::string text = filler;
            text.replace(at, pattern.size(), pattern);
            // Cuts run from two before the pattern to two behind it: for 7 characters at 10, from
            // 8 to 19. The condition keeps the unsigned subtraction from wrapping near the start.
            for (std::size_t cut = at > 2 ? at - 2 : 0; cut <= at + pattern.size() + 2; ++cut) {
                const std::vector<std::size_t> cuts = {cut};
                const Outcome expected = Decode(decoders::DecodeYencPlain, text, cuts);
                for (const Decoder& d : VectorDecoders()) {
                    if (d.available) {
                        ASSERT_EQ(Decode(d.decode, text, cuts), expected)
                            << d.name << " pattern " << pattern.size() << " at " << at << " cut " << cut;
                    }
                }
            }
        }
    }
}

// The data lines of an encoded text, after its =ybegin (and =ypart) line, decoded up to =yend.
Outcome DecodeMember(std::string_view text, const std::vector<std::size_t>& cuts = {}) {
    // Drops exactly one line. With a =ypart line still in front of the data, decoding would stop
    // there at once.
    const std::size_t data = text.find('\n') + 1;
    std::vector<std::size_t> shifted;
    for (const std::size_t cut : cuts) {
        // Callers give cuts as indexes into the whole text. A cut inside the dropped line would
        // wrap round to a huge number.
        shifted.push_back(cut - data);
    }
    return Decode(DecodeYencBlock, text.substr(data), shifted);
}

TEST(YencData, FixturesOfEveryKindDecodeToTheirBytes) {
    const std::string bytes = RandomBytes(20000, 43);
    const struct {
        std::size_t lineLength;
        const char* lineEnd;
        bool escapeOptional;
        bool dotStuffing;
    } kinds[] = {{128, "\r\n", false, true}, {128, "\n", true, false}, {61, "\r\n", true, true},
                 {1, "\n", false, false},    {997, "\n", false, true}, {256, "\r\n", false, false}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(testing::Message() << "line " << k.lineLength << (k.escapeOptional ? " optional" : "")
                                        << (k.dotStuffing ? " stuffed" : ""));
        const YencOptions options{k.lineLength, k.lineEnd, k.escapeOptional, k.dotStuffing};
        const std::string text = EncodeYenc("data.bin", bytes, options);
        // The first two cuts lie one apart, so the middle block is a single character.
        const Outcome whole = DecodeMember(text, {text.size() / 3, text.size() / 3 + 1, text.size() / 2});
        ASSERT_TRUE(whole.ended);
        EXPECT_EQ(whole.bytes, bytes);
        // `consumed` counts from behind the header line, so that line's length is added back to
        // reach the "y" of the end line.
        const std::string_view endLine = std::string_view(text).substr(text.find('\n') + 1 + whole.consumed);
        EXPECT_EQ(endLine.substr(0, 4), "yend");
        // The "=" was consumed as the last character of the data, so it is put back before
        // parsing.
        const YencEnd end = ParseYencEnd("=" + std::string(endLine));
        EXPECT_EQ(end.crc32.value, Crc32(0, whole.bytes.data(), whole.bytes.size()));
    }
}

// sabyenc3 decodes a whole post (an NNTP article body: CR LF, dots doubled) and tells whether its CRC
// matched.
constexpr std::string_view kSabyencDecode = R"(import sys, sabyenc3
data, name, crc_correct = sabyenc3.decode_usenet_chunks([open(sys.argv[1], 'rb').read()])
open(sys.argv[2], 'wb').write(name.encode() + b'\n' + str(crc_correct).encode() + b'\n' + data)
)";

TEST(YencPeers, SabyencDecodesTheFixturesAsWeDo) {
    const std::string file = RandomBytes(70000, 44);
    const YencOptions nntp{128, "\r\n", false, true};
    const std::string posts[] = {EncodeYenc("a file.bin", file, nntp),
                                 EncodeYencPart("a file.bin", file, 2, 3, 30000, 60000, nntp)};
    const std::string_view expected[] = {file, std::string_view(file).substr(30000, 30000)};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The script writes the name, its CRC verdict and the data in that order, so one
        // comparison checks all three.
        EXPECT_EQ(RunPython(kSabyencDecode, posts[i]), "a file.bin\nTrue\n" + std::string(expected[i]));
        const std::string& post = posts[i];
        const std::size_t ypart = post.find("\n=ypart");
        // A part has two header lines. Starting at =ypart leaves the one line that DecodeMember
        // drops.
        const std::string_view data =
            i == 0 ? std::string_view(post) : std::string_view(post).substr(ypart + 1);
        EXPECT_EQ(DecodeMember(data).bytes, expected[i]);
    }
}

// The peers' encoders: sabyenc3.encode and yenc's Encoder (lines of 128 and of 64 characters), each
// followed by the CRC it computed.
constexpr std::string_view kPeerEncode = R"(import io, sys, sabyenc3, yenc
data = open(sys.argv[1], 'rb').read()
encoded, crc = sabyenc3.encode(data)
out = io.BytesIO()
encoder = yenc.Encoder(out)
encoder.feed(data)
encoder.terminate()
encoder.flush()
open(sys.argv[2], 'wb').write(b'%d\n' % len(encoded) + encoded + b'\r\n=yend\r\n' + out.getvalue() +
                              b'\r\n=yend crc32=' + encoder.getCrc32().encode() + b'\r\n')
)";

TEST(YencPeers, WeDecodeWhatThePeersEncode) {
    // Every byte value, and runs of the ones that need escapes, at line starts and ends.
    std::string bytes = RandomBytes(50000, 45);
    // Run lengths go from 1 to 7 and start over, so the runs drift against the line ends.
    for (int c = 0; c < 256; ++c) {
        bytes += std::string(c % 7 + 1, static_cast<char>(c));
    }
    // These two bytes encode to "." and " ". A run of 300 is longer than two lines of 128, so both
    // are sure to stand at line starts.
    bytes += std::string(300, static_cast<char>('.' - 42)) + std::string(300, static_cast<char>(' ' - 42));
    const std::string answer = RunPython(kPeerEncode, bytes);
    const std::size_t header = answer.find('\n') + 1;
    // Behind the length line the peer's data begins at once, without a =ybegin line, hence Decode
    // and not DecodeMember.
    const Outcome sabyenc = Decode(DecodeYencBlock, std::string_view(answer).substr(header));
    ASSERT_TRUE(sabyenc.ended);
    EXPECT_EQ(sabyenc.bytes, bytes);
    // Decoding stopped at the "y" of the first end line; skipping "yend\r\n" lands on the second
    // peer's first data character.
    const std::size_t second = header + sabyenc.consumed + std::string_view("yend\r\n").size();
    const Outcome yenc = Decode(DecodeYencBlock, std::string_view(answer).substr(second));
    ASSERT_TRUE(yenc.ended);
    EXPECT_EQ(yenc.bytes, bytes);
    const YencEnd end = ParseYencEnd("=" + answer.substr(second + yenc.consumed));
    // This CRC was computed by yenc from the input, so it checks Crc32 against an independent
    // result.
    EXPECT_EQ(end.crc32.value, Crc32(0, bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace quenbrix::test
