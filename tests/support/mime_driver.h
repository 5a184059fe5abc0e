// A decode of a MIME message or mailbox as a run would make it, with the parser and the real part
// decoders, for tests and fuzz targets: it returns a manifest of what came out (the format is
// tests/data/mime/make_fixtures.py's), so that a whole input can be compared with the expected one, and
// the two ways of reading (every line through the parser, or runs of body lines handed to the decoders
// at once) with each other.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/mime/mime_parser.h"

namespace quenbrix::test {

struct MimeDriveOptions {
    // Hand runs of body lines to the decoders at once (MimeParser::BodyStops and BodyRunPassed), in
    // blocks of at most `block` bytes.
    bool bulk = false;
    std::size_t block = 1u << 20;
    // Feed lines longer than this in pieces.
    std::size_t piece = 1u << 20;
};

// The manifest of `input` (a Message or Mailbox), every line:
//   written HEXNAME HEXDATA | searched HEXDATA | cut NUMBER | deep
std::string DriveMime(std::string_view input, InputKind kind, const MimeDriveOptions& options = {});

}  // namespace quenbrix::test
