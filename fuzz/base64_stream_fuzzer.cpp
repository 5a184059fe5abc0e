// Fuzz target: the base64 stream against its byte-at-a-time model (tests/support/base64_stream_model.h).
// Every kernel the processor runs, fed the same input in the same pieces, must use the same bytes, stop
// at the same lines, pass over the same lines and give the same output as the model; what it writes
// must fit in the room it promised (the buffers have exactly that size, so AddressSanitizer sees a byte
// more); and whatever it has written is final (the model's output begins with it).
//
// Input, byte 0: bit 0 passes lines over (a member) instead of ignoring other characters (MIME), bit 1
// stops at "--", "From ", "begin" and empty lines, bit 2 maps the data mostly into the alphabet, bits 3-5 the
// longest piece (1 to 2^16 bytes, by powers of four), bits 6-7 a seed for the piece sizes. Then the data.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base64_stream_model.h"
#include "formats/base64/base64_stream.h"
#include "fuzz_support.h"

namespace quenbrix::fuzz {
namespace {

// Most bytes into the alphabet, some into the characters the rules treat apart.
std::string IntoAlphabet(std::string_view data) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr std::string_view kOthers = "==\n\n\r -!\t";
    std::string mapped;
    for (const char c : data) {
        const unsigned v = static_cast<unsigned char>(c);
        mapped += v < 192 ? kAlphabet[v % 64] : v < 192 + 9 * 6 ? kOthers[(v - 192) % 9] : c;
    }
    return mapped;
}

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    using namespace quenbrix::fuzz;
    InputReader input(data, size);
    const std::uint8_t flags = input.Byte();
    const Base64Mode mode = flags & 1 ? Base64Mode::PassOverLines : Base64Mode::IgnoreOthers;
    const std::string text = flags & 4 ? IntoAlphabet(input.Rest()) : std::string(input.Rest());
    LineStops stops;
    stops.Add("--");
    stops.Add("From ");
    stops.Add("\n");
    stops.Add("begin");
    const LineStops* stopsUsed = flags & 2 ? &stops : nullptr;
    const std::size_t longest = std::size_t{1} << (2 * ((flags >> 3) & 7));
    std::mt19937 random(flags >> 6);
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < text.size();) {
        at = std::min(text.size(), at + 1 + random() % longest);
        ends.push_back(at);
    }

    test::Base64StreamModel model(mode);
    std::string expected;
    const std::vector<std::size_t> expectedConsumed =
        test::FeedPieces(text, ends, [&](std::string_view piece, bool stop) {
            const auto r = model.Decode(piece, expected, stop ? stopsUsed : nullptr);
            return std::pair(r.consumed, r.stopped);
        });
    model.Finish(expected);

    for (const Base64Kernel kernel :
         {Base64Kernel::Plain, Base64Kernel::Ssse3, Base64Kernel::Avx2, Base64Kernel::Avx512}) {
        if (!KernelAvailable(kernel)) {
            continue;
        }
        Base64Stream stream(mode, kernel);
        std::string out;
        const std::vector<std::size_t> consumed =
            test::FeedPieces(text, ends, [&](std::string_view piece, bool stop) {
                std::vector<char> buffer(stream.MaxOutput(piece.size()));
                const Base64Stream::Result r =
                    stream.Decode(piece, buffer.data(), stop ? stopsUsed : nullptr);
                FUZZ_CHECK(r.written <= buffer.size(), "wrote %zu of %zu", r.written, buffer.size());
                FUZZ_CHECK(expected.compare(out.size(), r.written, buffer.data(), r.written) == 0,
                           "kernel %d: bytes differ from the model after %zu", static_cast<int>(kernel),
                           out.size());
                out.append(buffer.data(), r.written);
                return std::pair(r.consumed, r.stopped);
            });
        std::vector<char> buffer(stream.MaxOutput(0));
        out.append(buffer.data(), stream.Finish(buffer.data()));
        FUZZ_CHECK(consumed == expectedConsumed, "kernel %d: used or stopped elsewhere than the model",
                   static_cast<int>(kernel));
        FUZZ_CHECK(out == expected, "kernel %d: %zu bytes, the model %zu", static_cast<int>(kernel),
                   out.size(), expected.size());
        FUZZ_CHECK(stream.PassedOverLines() == model.PassedOverLines(),
                   "kernel %d: %zu lines passed over, not %zu", static_cast<int>(kernel),
                   stream.PassedOverLines(), model.PassedOverLines());
    }
    return 0;
}
