// Fuzz target: TFileBuffer over arbitrary bytes, compared with a plain model of block reading.
//
// Reading (text and raw mode): every ReadLine result and the consumed count after it must match the
// model, so every byte is consumed exactly once apart from the cut-off block ends that the next fill
// reads again; no line is longer than 255 bytes (raw chunks 254) or holds a line end; FileSize between
// two reads changes nothing. A stream whose reads come in pieces of any size must give exactly what the
// same bytes give as a file, and is not read again once it has ended. Writing: the file receives exactly the
// pieces (text mode: each non-empty one with CR LF), in blocks that break where the model says; after an
// injected block-write failure one message is shown and nothing more is written.
//
// Input, byte 0: bit 0 raw mode, bit 1 write mode, bits 2-4 ask FileSize before every (n+1)-th read,
// bit 5 read the bytes as a stream, bits 6-7 the most a stream read gives (32768, 1, 7 or 4099 bytes).
// Read mode: bytes 1-2 a padding length, byte 3 the padding byte, then the file's remaining bytes (the
// padding moves short inputs across block boundaries). Write mode: byte 1 how often the piece list is
// repeated, byte 2 the write call to fail (0 none), then pieces as a length byte and that many bytes.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "io/file_buffer.h"
#include "memory_file_system.h"

namespace quenbrix::fuzz {
namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

struct Result {
    std::string line;
    std::int64_t consumed;  // BufFilePos + BufPos - 1 after the call
};

// What ReadLine must hand out, call by call, until the final empty result at the end of the input; and
// how many fills it makes, the last finding nothing (of a file, that one reads nothing at all).
std::vector<Result> ModelRead(const std::string& file, bool raw, int& fills) {
    std::vector<Result> results;
    std::size_t pos = 0;
    for (fills = 1;; ++fills) {
        std::string block = file.substr(pos, BlockSize);
        if (block.empty()) {
            results.push_back({"", static_cast<std::int64_t>(pos)});
            return results;
        }
        if (!raw) {
            const std::size_t cut = block.find_last_of("\r\n");
            if (cut != std::string::npos) {
                block.resize(cut + 1);
            }
        }
        std::size_t i = 0;
        while (i < block.size()) {
            if (raw) {
                const std::size_t take = std::min<std::size_t>(254, block.size() - i);
                results.push_back({block.substr(i, take), static_cast<std::int64_t>(pos + i + take)});
                i += take;
                continue;
            }
            std::size_t j = i;
            while (j < block.size() && !IsLineEnd(block[j])) {
                ++j;
            }
            std::string line = block.substr(i, std::min<std::size_t>(j - i, 255));
            while (j < block.size() && IsLineEnd(block[j])) {
                ++j;
            }
            results.push_back({line, static_cast<std::int64_t>(pos + j)});
            i = j;
        }
        pos += block.size();
    }
}

void FuzzRead(InputReader& input, bool raw, int sizeEvery, bool stream, std::size_t maxChunk) {
    const std::size_t padLength = static_cast<std::size_t>(input.Byte()) << 8 | input.Byte();
    const char padByte = static_cast<char>(input.Byte());
    MemoryFileSystem files;
    files.contents = std::string(padLength, padByte).append(input.Rest());
    files.stream = stream;
    files.maxChunk = maxChunk;
    int fills = 0;
    const std::vector<Result> expected = ModelRead(files.contents, raw, fills);

    CountingView view;
    TFileBuffer buffer(view, files);
    buffer.SetMode(FileAccess::Read, raw ? FileContent::Raw : FileContent::Text);
    buffer.OpenFile("in");
    FUZZ_CHECK(buffer.IsOpen, "open failed");
    std::size_t calls = 0;
    while (!buffer.EndOfFile) {
        FUZZ_CHECK(calls < expected.size(), "more than the %zu results the model gives", expected.size());
        if (sizeEvery > 0 && calls % static_cast<std::size_t>(sizeEvery) == 0) {
            const auto size = stream ? -1 : static_cast<std::int64_t>(files.contents.size());
            FUZZ_CHECK(buffer.FileSize() == size, "FileSize");
        }
        const std::string_view line = buffer.ReadLine();
        const std::int64_t consumed = buffer.BufFilePos + buffer.BufPos - 1;
        const Result& want = expected[calls];
        FUZZ_CHECK(line.size() <= (raw ? kMaxRawChunk : kMaxLineLength), "result of %zu bytes", line.size());
        FUZZ_CHECK(raw || line.find_first_of("\r\n") == std::string_view::npos, "line end inside a line");
        FUZZ_CHECK(line == want.line, "result %zu: %zu bytes, the model has %zu", calls, line.size(),
                   want.line.size());
        FUZZ_CHECK(consumed == want.consumed, "result %zu: consumed %lld, the model %lld", calls,
                   static_cast<long long>(consumed), static_cast<long long>(want.consumed));
        ++calls;
    }
    FUZZ_CHECK(calls == expected.size(), "%zu results, the model has %zu", calls, expected.size());
    FUZZ_CHECK(view.messages.empty(), "message: %s", view.messages.front().c_str());
    FUZZ_CHECK(view.turns == fills, "%d message turns for %d blocks", view.turns, fills);
    FUZZ_CHECK(stream || files.reads == fills - 1, "%d block reads for %d blocks", files.reads, fills - 1);
    FUZZ_CHECK(files.readsAfterEnd == 0, "%d reads after the stream ended", files.readsAfterEnd);
    buffer.CloseFile();
    FUZZ_CHECK(!buffer.IsOpen && !files.open, "file left open");
}

void FuzzWrite(InputReader& input, bool raw) {
    const int repeats = 1 + input.Byte();
    const int failNth = input.Byte();
    std::vector<std::string_view> pieces;
    while (!input.Rest().empty()) {
        pieces.push_back(input.Take(input.Byte()));
    }

    // The model: what the file must hold, and the size of every block write.
    std::string expected;
    std::vector<std::size_t> blocks;
    std::size_t waiting = 0;
    const std::size_t extra = raw ? 0 : 2;
    for (int r = 0; r < repeats; ++r) {
        for (std::string_view piece : pieces) {
            if (waiting + piece.size() + extra > BlockSize) {
                blocks.push_back(waiting);
                waiting = 0;
            }
            if (!piece.empty()) {
                expected.append(piece);
                if (!raw) {
                    expected += "\r\n";
                }
                waiting += piece.size() + extra;
            }
        }
    }
    if (waiting > 0) {
        blocks.push_back(waiting);
    }

    MemoryFileSystem files;
    files.failWriteNth = failNth;
    CountingView view;
    TFileBuffer buffer(view, files);
    buffer.SetMode(FileAccess::Write, raw ? FileContent::Raw : FileContent::Text);
    buffer.OpenFile("out");
    FUZZ_CHECK(buffer.IsOpen, "open failed");
    for (int r = 0; r < repeats; ++r) {
        for (std::string_view piece : pieces) {
            buffer.WriteData(piece);
        }
    }
    buffer.CloseFile();
    FUZZ_CHECK(!buffer.IsOpen && !files.open, "file left open");

    const bool fails = failNth > 0 && static_cast<std::size_t>(failNth) <= blocks.size();
    const std::size_t attempted = fails ? static_cast<std::size_t>(failNth) : blocks.size();
    FUZZ_CHECK(files.writeSizes.size() == attempted, "%zu block writes, expected %zu",
               files.writeSizes.size(), attempted);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < attempted; ++i) {
        FUZZ_CHECK(files.writeSizes[i] == blocks[i], "block %zu of %zu bytes, the model has %zu", i,
                   files.writeSizes[i], blocks[i]);
        if (!fails || i + 1 < attempted) {
            kept += blocks[i];
        }
    }
    // After a failed block the file keeps a clean prefix: the blocks before it and nothing more.
    FUZZ_CHECK(files.written == expected.substr(0, kept), "file of %zu bytes, expected the first %zu of %zu",
               files.written.size(), kept, expected.size());
    FUZZ_CHECK(view.messages.size() == (fails ? 1u : 0u), "%zu messages", view.messages.size());
    if (fails) {
        FUZZ_CHECK(view.messages.front() == "Error Writing Block to File out: No space left on device.",
                   "message %s", view.messages.front().c_str());
    }
}

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quenbrix::fuzz::InputReader input(data, size);
    const std::uint8_t flags = input.Byte();
    const bool raw = (flags & 1) != 0;
    if ((flags & 2) != 0) {
        quenbrix::fuzz::FuzzWrite(input, raw);
    } else {
        constexpr std::size_t kMaxChunks[] = {quenbrix::BlockSize, 1, 7, 4099};
        quenbrix::fuzz::FuzzRead(input, raw, (flags >> 2) & 7, (flags & 32) != 0, kMaxChunks[flags >> 6]);
    }
    return 0;
}
