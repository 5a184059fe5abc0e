// Fuzz target: the UU member reader with its runs of standard lines decoded a block at a time, held
// against the same reader taking every line through the line rules: the same stops at the same
// positions (progress steps, members' ends and beginnings, the input's end), the same bytes in the
// output file and the same output blocks, for the plain run decoder and the chosen one.
//
// Input, byte 0: the progress step (from a table); byte 1: the output block the prefill nearly fills
// (none, or one of each size the block grows to); byte 2: how many bytes short of full it stays; byte
// 3: bit 0 passes every second member over. The rest is the input, in which every byte 0x01 stands for
// a standard line (with a LF) whose characters follow from its place, so that mutations build long runs
// of them with odd lines between.
#include <string>

#include "formats/uu/group_decoders.h"
#include "fuzz_support.h"
#include "uu_reader_trace.h"

namespace quenbrix::fuzz {
namespace {

std::string Expand(std::string_view script) {
    std::string file;
    for (const char c : script) {
        if (c != '\x01') {
            file += c;
            continue;
        }
        file += 'M';
        for (std::size_t i = 0; i < 60; ++i) {
            file += static_cast<char>(' ' + (file.size() * 7 + i) % 65);
        }
        file += '\n';
    }
    return file;
}

void Compare(const test::UuReadTrace& got, const test::UuReadTrace& want, const char* name) {
    FUZZ_CHECK(got.stops.size() == want.stops.size(), "%s: %zu stops, the line rules %zu", name,
               got.stops.size(), want.stops.size());
    for (std::size_t i = 0; i < got.stops.size(); ++i) {
        FUZZ_CHECK(got.stops[i] == want.stops[i], "%s: stop %zu is %s, the line rules %s", name, i,
                   got.stops[i].c_str(), want.stops[i].c_str());
    }
    FUZZ_CHECK(got.blocks == want.blocks, "%s: %zu output blocks, the line rules %zu", name,
               got.blocks.size(), want.blocks.size());
    FUZZ_CHECK(got.written == want.written, "%s: %zu bytes written, the line rules %zu", name,
               got.written.size(), want.written.size());
}

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    fuzz::InputReader input(data, size);
    constexpr std::int64_t kSteps[] = {1 << 20, 1, 61, 62, 63, 200, 4096, 40000};
    constexpr std::size_t kFills[] = {0, 32768, 65536, 131072, 262144};
    test::UuReadPlan plan;
    plan.step = kSteps[input.Byte() % 8];
    plan.prefill = kFills[input.Byte() % 5];
    plan.prefill -= std::min<std::size_t>(plan.prefill, input.Byte());
    plan.passOverEveryOther = (input.Byte() & 1) != 0;
    const std::string file = fuzz::Expand(input.Rest());

    const test::UuReadTrace want = test::TraceUuReader(file, nullptr, plan);
    fuzz::Compare(test::TraceUuReader(file, decoders::DecodeStandardLinesPlain, plan), want, "plain");
    fuzz::Compare(test::TraceUuReader(file, decoders::BestStandardLineDecoder(), plan), want, "chosen");
    return 0;
}
