// Fuzz target: the structure of messages and mailboxes. An arbitrary input, read as a message or a
// mailbox, is decoded (tests/support/mime_driver.h) once with every line through the parser and then
// with runs of body lines handed to the decoders in blocks of several sizes and lines fed in pieces: all
// must give the same manifest, byte for byte. Nothing may crash or hang, whatever the boundaries,
// headers and nesting.
//
// Input, byte 0: bit 0 a mailbox, bits 1-2 the block size of the second reading (7, 61, 1000 or 1 MiB
// bytes). Then the input.
#include <string>

#include "formats/mime/mime_parser.h"
#include "fuzz_support.h"
#include "mime_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    using namespace quenbrix::fuzz;
    InputReader input(data, size);
    const std::uint8_t flags = input.Byte();
    const std::string_view text = input.Rest();
    const InputKind kind = flags & 1 ? InputKind::Mailbox : InputKind::Message;
    // What the classification says matters to a run, not here; it must not fail on anything.
    (void)ClassifyInput(text);

    const std::string lineByLine = test::DriveMime(text, kind);
    static constexpr std::size_t kBlocks[] = {7, 61, 1000, 1u << 20};
    const std::size_t block = kBlocks[(flags >> 1) & 3];
    const std::string inRuns = test::DriveMime(text, kind, {true, block});
    FUZZ_CHECK(inRuns == lineByLine,
               "runs of %zu bytes decode otherwise than lines:\n%s\n--- against ---\n%s", block,
               inRuns.substr(0, 2000).c_str(), lineByLine.substr(0, 2000).c_str());
    // Lines fed in pieces read the same as long as the first piece holds what tells a line's kind.
    bool longLine = false;
    for (std::size_t at = 0; at <= text.size() && !longLine;) {
        const std::size_t lf = std::min(text.find('\n', at), text.size());
        longLine = lf - at >= MimeParser::kMaxBoundary + 64;
        at = lf + 1;
    }
    if (!longLine) {
        const std::string inPieces =
            test::DriveMime(text, kind, {true, block, MimeParser::kMaxBoundary + 64});
        FUZZ_CHECK(inPieces == lineByLine, "lines fed in pieces decode otherwise");
    }
    return 0;
}
