// The UU member reader run over a whole input the way the decode run drives it, recording everything
// it does: for holding its runs of standard lines against the line rules alone, in a test and in a fuzz
// target.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats/uu/group_decoders.h"

namespace quenbrix::test {

// Text of `lines` lines for the UU reader: mostly standard data lines (LF or CR LF), mixed with the
// lines that must leave the run to the line rules: a character out of range, another count, shorter
// and longer lines, runs of line ends behind a standard line, a lone CR, lower-case letters, and the
// markers ("begin", "end", "END", "BEGIN"). The first line has `lead` bytes, so that block ends fall
// at every place of the lines behind it.
std::string MixedUuLines(std::mt19937& random, std::size_t lines, std::size_t lead);

struct UuReadPlan {
    // Bytes between two progress steps, as the run's threshold grows (at least 1).
    std::int64_t step = 1 << 20;
    // Bytes already waiting in the output block before the first line, so that the block's end falls
    // inside the runs.
    std::size_t prefill = 0;
    // Every second member is passed over (no output), as a skipped one is.
    bool passOverEveryOther = false;
};

struct UuReadTrace {
    // Each stop of Read: its kind, the input's position and, for a new member, the line that began it.
    std::vector<std::string> stops;
    // The output file's bytes, and the size of every block written.
    std::string written;
    std::vector<std::size_t> blocks;
};

// Reads `file` to its end with a UuMemberReader using `standardLines` (null: the line rules alone).
UuReadTrace TraceUuReader(std::string_view file, decoders::StandardLineDecoder standardLines,
                          const UuReadPlan& plan);

}  // namespace quenbrix::test
