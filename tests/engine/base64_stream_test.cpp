// The base64 stream: its rules on small cases, agreement with GNU uudecode where that reads a member
// correctly, and every way of decoding against the byte-at-a-time model on random inputs cut into
// pieces at every place, with the room each call was promised checked by guard bytes.
#include "formats/base64/base64_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base64_stream_model.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

constexpr Base64Kernel kKernels[] = {Base64Kernel::Plain, Base64Kernel::Ssse3, Base64Kernel::Avx2,
                                     Base64Kernel::Avx512};

const char* KernelName(Base64Kernel kernel) {
    switch (kernel) {
        case Base64Kernel::Plain:
            return "plain";
        case Base64Kernel::Ssse3:
            return "ssse3";
        case Base64Kernel::Avx2:
            return "avx2";
        case Base64Kernel::Avx512:
            return "avx512";
    }
    return "?";
}

constexpr char kGuard = '\x5A';

// One call of Decode into a buffer of exactly the promised room, followed by guard bytes that must stay.
Base64Stream::Result DecodeInto(Base64Stream& stream, std::string_view piece, std::string& out,
                                const LineStops* stops) {
    const std::size_t room = stream.MaxOutput(piece.size());
    std::vector<char> buffer(room + 80, kGuard);
    const Base64Stream::Result result = stream.Decode(piece, buffer.data(), stops);
    EXPECT_LE(result.written, room);
    for (std::size_t i = room; i < buffer.size(); ++i) {
        if (buffer[i] != kGuard) {
            ADD_FAILURE() << "written beyond the room promised: byte " << i << " of " << room;
            break;
        }
    }
    out.append(buffer.data(), result.written);
    return result;
}

std::string FinishInto(Base64Stream& stream, std::string& out) {
    const std::size_t room = stream.MaxOutput(0);
    std::vector<char> buffer(room + 8, kGuard);
    const std::size_t written = stream.Finish(buffer.data());
    EXPECT_LE(written, room);
    EXPECT_EQ(std::string(buffer.data() + room, 8), std::string(8, kGuard));
    out.append(buffer.data(), written);
    return out;
}

// The whole input through a stream, cut before each of `cuts` (ascending).
std::string DecodePieces(Base64Stream& stream, std::string_view input, const std::vector<std::size_t>& cuts) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t end = i < cuts.size() ? cuts[i] : input.size();
        const Base64Stream::Result result = DecodeInto(stream, input.substr(at, end - at), out, nullptr);
        EXPECT_EQ(result.consumed, end - at);
        at = end;
    }
    return FinishInto(stream, out);
}

struct RuleCase {
    std::string input;
    std::string ignoring;     // IgnoreOthers
    std::string passingOver;  // PassOverLines
    std::size_t passedOver;
};

TEST(Base64Stream, FollowsItsRulesInEveryModeKernelAndCut) {
    const std::vector<RuleCase> cases = {
        {"Zm9vYmFy", "foobar", "foobar", 0},
        // Groups run across line ends of every kind and across blanks.
        {"Zm\n9v\r\nYm\rFy\n", "foobar", "foobar", 0},
        {"Z m9v\tYmFy  \n", "foobar", "foobar", 0},
        // Padding ends a group; the next one starts behind it, on the same line or the next.
        {"YQ==Yg==", "ab", "ab", 0},
        {"YWJ=jZGVm", "ab\x8d\x91\x95", "ab\x8d\x91\x95", 0},
        {"YQ==\nYg==\n", "ab", "ab", 0},
        {"YQ=\n=Yg", "ab", "ab", 0},
        // A missing second "=" loses nothing.
        {"YQ=Yg==", "ab", "ab", 0},
        // A group left open at the end: two or three characters make bytes, one makes none.
        {"Zm9vYg", "foob", "foob", 0},
        {"Zm9vYmE", "fooba", "fooba", 0},
        {"Zm9vY", "foo", "foo", 0},
        // Stray "=" (GNU uudecode stops at it as invalid input): ignored, or its line passed over.
        {"YWJj\n=\nZGVm\n", "abcdef", "abcdef", 1},
        {"YWJj=ZGVm\nZg==", "abcdeff", "f", 1},
        {"YQ===\nYg==", "ab", "b", 1},
        // A character outside the alphabet: ignored, or its whole line passed over, the group it had
        // begun taken back to the line's start.
        {"Zm9v\nYm!Fy\nZg==", "foobarf", "foof", 1},
        {"Zm\n9v!\nYmFy\n", "foobar", "ff&\x17", 1},
        {"Zm9v\n-- cut --\n> quoted\nYmFy", "foor\xebj\xba\x8b^u\x89\x85", "foobar", 2},
        {"\xff\x80Zm9v", "foo", "", 1},
        {"", "", "", 0},
    };
    for (const RuleCase& c : cases) {
        for (const Base64Mode mode : {Base64Mode::IgnoreOthers, Base64Mode::PassOverLines}) {
            const bool ignoring = mode == Base64Mode::IgnoreOthers;
            const std::string& expected = ignoring ? c.ignoring : c.passingOver;
            SCOPED_TRACE(testing::Message()
                         << '"' << c.input << "\" " << (ignoring ? "ignoring" : "passing over"));
            std::string model;
            Base64StreamModel reference(mode);
            reference.Decode(c.input, model);
            reference.Finish(model);
            EXPECT_EQ(model, expected) << "model";
            EXPECT_EQ(reference.PassedOverLines(), ignoring ? 0 : c.passedOver) << "model";
            for (const Base64Kernel kernel : kKernels) {
                if (!KernelAvailable(kernel)) {
                    continue;
                }
                SCOPED_TRACE(KernelName(kernel));
                for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
                    Base64Stream stream(mode, kernel);
                    ASSERT_EQ(DecodePieces(stream, c.input, {cut}), expected) << "cut at " << cut;
                    EXPECT_EQ(stream.PassedOverLines(), ignoring ? 0 : c.passedOver);
                }
                std::vector<std::size_t> everyByte;
                for (std::size_t i = 1; i < c.input.size(); ++i) {
                    everyByte.push_back(i);
                }
                Base64Stream stream(mode, kernel);
                EXPECT_EQ(DecodePieces(stream, c.input, everyByte), expected) << "byte by byte";
            }
        }
    }
}

TEST(Base64Stream, StopsBeforeLinesTheCallerMustSee) {
    LineStops stops;
    ASSERT_TRUE(stops.Add("--"));
    ASSERT_TRUE(stops.Add("From "));
    struct Case {
        std::string input;
        std::size_t consumed;
        bool stopped;
        std::string bytes;  // decoded up to the stop, with the stream finished there
    };
    const std::vector<Case> cases = {
        {"Zm9v\n--b\nYmFy\n", 5, true, "foo"},
        {"--b\n", 0, true, ""},
        {"Zm9v\r\n--b", 6, true, "foo"},
        {"Zm9v\r--b", 5, true, "foo"},
        // Not at a line start, or not the whole prefix: data.
        {"Zm9v--b\n", 8, false, "foo"},
        {"Zm9v\nFromAAAA\n", 14, false, "foo\x16\xba&\x00\x00\x00"s},
        {"Zm9v\nFrom x\n", 5, true, "foo"},
        // The piece ends inside what may be a prefix: the caller must look with more bytes.
        {"Zm9v\n-", 5, true, "foo"},
        {"Zm9v\nFro", 5, true, "foo"},
        {"Zm9v\n", 5, false, "foo"},
    };
    for (const Case& c : cases) {
        for (const Base64Kernel kernel : kKernels) {
            if (!KernelAvailable(kernel)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << '"' << c.input << "\" " << KernelName(kernel));
            // Padded to the widest step, so that the vector steps see the stop too.
            const std::string padded = std::string(128, 'A') + "\n" + c.input;
            Base64Stream stream(Base64Mode::IgnoreOthers, kernel);
            std::string out;
            const Base64Stream::Result result = DecodeInto(stream, padded, out, &stops);
            EXPECT_EQ(result.consumed, 129 + c.consumed);
            EXPECT_EQ(result.stopped, c.stopped);
            FinishInto(stream, out);
            EXPECT_EQ(out.substr(96), c.bytes);
            EXPECT_EQ(stops.FindIn(padded, true), c.stopped ? 129 + c.consumed : padded.size());
        }
    }
}

// The inputs GNU uudecode reads correctly as a begin-base64 member, each decoded by GNU and by the stream
// as a member's data. GNU stops at the second line of one with CR LF line ends ("invalid input"), so
// that one is set against what GNU makes of the same lines with LF.
TEST(Base64Stream, DecodesMembersAsGnuUudecodeDoes) {
    const std::string payload = RandomBytes(300, 5);
    auto wrap = [](std::string_view text, std::size_t width, std::string_view lineEnd) {
        std::string lines;
        for (std::size_t at = 0; at < text.size(); at += width) {
            lines.append(text.substr(at, width)).append(lineEnd);
        }
        return lines;
    };
    const std::string gnu = GnuUuencode("p.bin", payload, true);
    const std::string encoded = gnu.substr(gnu.find('\n') + 1, gnu.rfind("====") - gnu.find('\n') - 1);
    std::string oneLine;
    for (const char c : encoded) {
        if (c != '\n') {
            oneLine += c;
        }
    }
    struct Body {
        std::string ours;
        std::string gnus;
    };
    const std::vector<Body> bodies = {
        {encoded, encoded},                                    // uuencode -m
        {oneLine + "\n", oneLine + "\n"},                      // base64 -w0
        {wrap(oneLine, 57, "\n"), wrap(oneLine, 57, "\n")},    // lines that end inside a group
        {wrap(oneLine, 76, "\r\n"), wrap(oneLine, 76, "\n")},  // base64 -w76, CR LF
        {"YQ==Yg==\n", "YQ==Yg==\n"},                          // padding inside a line
        {"YWJ=jZGVm\n", "YWJ=jZGVm\n"},                        // a new group after "="
        {"YWJjYQ==ZGVm\nZm9v\n", "YWJjYQ==ZGVm\nZm9v\n"},
    };
    for (const Body& body : bodies) {
        SCOPED_TRACE(body.ours.substr(0, 40));
        const std::string expected = GnuUudecode("begin-base64 644 out\n" + body.gnus + "====\n");
        ASSERT_FALSE(expected.empty());
        for (const Base64Kernel kernel : kKernels) {
            if (KernelAvailable(kernel)) {
                Base64Stream stream(Base64Mode::PassOverLines, kernel);
                EXPECT_EQ(DecodePieces(stream, body.ours, {body.ours.size() / 3}), expected)
                    << KernelName(kernel);
                EXPECT_EQ(stream.PassedOverLines(), 0u);
            }
        }
    }
    EXPECT_EQ(GnuUudecode("begin-base64 644 out\n" + encoded + "====\n"), payload);
}

// Text that is mostly base64 in lines of many lengths, with every kind of trouble now and then.
std::string RandomStreamText(std::mt19937& random, std::size_t size) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr std::string_view kTrouble[] = {"="sv,     "==",   "Zg=", "Zm8=", "\n",   "\r\n",
                                                    "\r",      " ",    "\t",  "!",    "\xff", "\n--",
                                                    "\nFrom ", "\n\n", "-",   "\0"sv};
    // Around the widths that lines of data are decoded whole at: one vector step, 32 bytes of output,
    // the longest such line; and the widths encoders write.
    const std::size_t widths[] = {4, 32, 40, 44, 57, 60, 64, 76, 252, 256, 1000, 9000, 20000};
    const std::size_t width = widths[random() % std::size(widths)];
    const unsigned troubleRate = 1 + random() % 400;
    std::string text;
    std::size_t column = 0;
    while (text.size() < size) {
        if (random() % troubleRate == 0) {
            text += kTrouble[random() % std::size(kTrouble)];
            column = 0;
        } else if (column == width) {
            text += random() % 4 == 0 ? "\r\n" : "\n";
            column = 0;
        } else {
            text += kAlphabet[random() % 64];
            ++column;
        }
    }
    text.resize(size);
    return text;
}

TEST(Base64Stream, EveryKernelMatchesTheModelOnRandomPieces) {
    std::mt19937 random(29);
    LineStops stops;
    ASSERT_TRUE(stops.Add("--"));
    ASSERT_TRUE(stops.Add("From "));
    // An empty line as a stop too, as a caller looking for a mailbox's separators may ask, and a line
    // that begins with data ("begin" in a member).
    LineStops emptyLines = stops;
    ASSERT_TRUE(emptyLines.Add("\n"));
    ASSERT_TRUE(emptyLines.Add("Q"));
    for (int round = 0; round < 600; ++round) {
        const std::size_t size = round % 10 == 0 ? 30000 + random() % 40000 : random() % 400;
        const std::string text = RandomStreamText(random, size);
        const Base64Mode mode = round % 2 ? Base64Mode::PassOverLines : Base64Mode::IgnoreOthers;
        const bool withStops = round % 3 == 0;
        const LineStops& roundStops = round % 9 == 0 ? emptyLines : stops;
        // The pieces: random cuts, or every single byte for the short inputs now and then.
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < size;) {
            at += round % 7 == 0 && size < 400 ? 1 : 1 + random() % (round % 4 == 0 ? 8 : 3000);
            if (at < size) {
                cuts.push_back(at);
            }
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << size << " bytes");

        // The model and each kernel take the same pieces.
        std::vector<std::size_t> ends = cuts;
        ends.push_back(size);
        Base64StreamModel model(mode);
        std::string expected;
        const std::vector<std::size_t> expectedConsumed =
            FeedPieces(text, ends, [&](std::string_view piece, bool stop) {
                const auto r = model.Decode(piece, expected, withStops && stop ? &roundStops : nullptr);
                return std::pair(r.consumed, r.stopped);
            });
        model.Finish(expected);

        for (const Base64Kernel kernel : kKernels) {
            if (!KernelAvailable(kernel)) {
                continue;
            }
            SCOPED_TRACE(KernelName(kernel));
            Base64Stream stream(mode, kernel);
            std::string out;
            const std::vector<std::size_t> consumed =
                FeedPieces(text, ends, [&](std::string_view piece, bool stop) {
                    const std::size_t before = out.size();
                    const auto r = DecodeInto(stream, piece, out, withStops && stop ? &roundStops : nullptr);
                    // Whatever comes out is final: the model's output goes on with the same bytes.
                    EXPECT_EQ(out.substr(before), expected.substr(before, out.size() - before));
                    return std::pair(r.consumed, r.stopped);
                });
            FinishInto(stream, out);
            ASSERT_EQ(consumed, expectedConsumed);
            ASSERT_EQ(out, expected);
            ASSERT_EQ(stream.PassedOverLines(), model.PassedOverLines());
        }
    }
}

// A long line with a bad character late in it is passed over from the start of its piece only; the
// model and every kernel must agree on where that piece starts, wherever the vector steps fall in it.
TEST(Base64Stream, LongLinesArePassedOverPieceByPiece) {
    const std::string piece(Base64Stream::kLinePiece, 'A');
    for (std::size_t shift = 0; shift < 132; shift += 4) {
        const std::string input =
            std::string(shift, 'A') + "QUJD\n" + piece + piece + "QUJD!QUJD" + piece + "\nQUJD\n";
        std::string expected;
        Base64StreamModel model(Base64Mode::PassOverLines);
        model.Decode(input, expected);
        model.Finish(expected);
        // The line's two whole pieces stay (zero bytes); what follows them up to the line end does not.
        ASSERT_EQ(expected.substr(expected.size() - 3), "ABC");
        ASSERT_EQ(expected.size(), (shift + 4) * 3 / 4 + piece.size() * 3 / 2 + 3);
        ASSERT_EQ(model.PassedOverLines(), 1u);
        for (const Base64Kernel kernel : kKernels) {
            if (KernelAvailable(kernel)) {
                SCOPED_TRACE(testing::Message() << KernelName(kernel) << ", shift " << shift);
                Base64Stream whole(Base64Mode::PassOverLines, kernel);
                ASSERT_EQ(DecodePieces(whole, input, {}), expected);
                Base64Stream cut(Base64Mode::PassOverLines, kernel);
                ASSERT_EQ(DecodePieces(cut, input, {7000, 9000, 20000}), expected);
            }
        }
    }
}

}  // namespace
}  // namespace quenbrix::test
