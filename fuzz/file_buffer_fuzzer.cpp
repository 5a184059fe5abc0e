// Fuzz target: TFileBuffer over arbitrary bytes, compared with the plain model of reading one block at a
// time (ModelFileBuffer).
//
// Reading by lines (text and raw mode): every ReadLine result and the consumed count after it must match
// the model, and so must the message turns (one per block); no line is longer than 255 bytes (raw
// chunks 254) or holds a line end; FileSize between two reads changes nothing. A stream whose reads
// come in pieces of any size must give exactly what the same bytes give as a file, and is not read
// again once it has ended; a file is read in no more reads than the model's blocks. Reading through
// both views (text mode, a script choosing ReadLine, ReadRawLine or Peek and Skip for each call): every
// raw line is the input's bytes at the position, without a line end inside, followed by exactly the
// line end it names (a CR LF never split, across a block's end too); a piece of a longer line is at
// most a block; Peek gives the input's bytes at the position; every call moves the position by what it
// consumed; read raw to the end, the input comes out whole, every byte once. Writing: the file receives
// exactly the pieces (text mode: each non-empty one with CR LF), in blocks that break where the model
// says; after an injected block-write failure one message is shown and nothing more is written.
//
// Input, byte 0: bit 0 raw mode, bit 1 write mode, bits 2-4 ask FileSize before every (n+1)-th read,
// bit 5 read the bytes as a stream, bits 6-7 the most a stream read gives (32768, 1, 7 or 4099 bytes).
// Read mode: bytes 1-2 a padding length, byte 3 the padding byte, byte 4 the script of views (0: lines
// only; else two bits a call, in turn: ReadLine, ReadRawLine, Peek and Skip of all, Peek and Skip of a
// part), then the file's remaining bytes (the padding moves short inputs across block boundaries).
// Write mode: byte 1 how often the piece list is repeated, byte 2 the write call to fail (0 none), then
// pieces as a length byte and that many bytes.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "io/file_buffer.h"
#include "memory_file_system.h"
#include "model_file_buffer.h"

namespace quenbrix::fuzz {
namespace {

using test::MemoryFileSystem;

struct Result {
    std::string line;
    std::int64_t consumed;  // BufFilePos + BufPos - 1 after the call
};

// What ReadLine must hand out, call by call, until the final empty result at the end of the input; and
// how many fills that takes, the last finding nothing.
std::vector<Result> ModelRead(const std::string& file, bool raw, int& fills) {
    MemoryFileSystem files;
    files.contents = file;
    test::ModelFileBuffer model(files, raw ? FileContent::Raw : FileContent::Text);
    FUZZ_CHECK(model.Open("in"), "the model cannot open its file");
    std::vector<Result> results;
    while (!model.EndOfFile()) {
        const std::string line(model.ReadLine());
        results.push_back({line, model.Consumed()});
    }
    fills = model.Fills();
    return results;
}

void FuzzLines(TFileBuffer& buffer, const CountingView& view, MemoryFileSystem& files, bool raw,
               int sizeEvery, bool stream) {
    int fills = 0;
    const std::vector<Result> expected = ModelRead(files.contents, raw, fills);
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
    FUZZ_CHECK(view.turns == fills, "%d message turns for %d blocks", view.turns, fills);
    FUZZ_CHECK(stream || files.reads <= std::max(1, fills - 1), "%d reads for %d blocks", files.reads,
               fills - 1);
}

void FuzzViews(TFileBuffer& buffer, const std::string& file, std::uint8_t script) {
    std::int64_t at = 0;  // the position: bytes consumed
    std::string rawOnly;  // what the raw calls gave, when no ReadLine came between
    bool allRaw = true;
    for (int call = 0; !buffer.EndOfFile; ++call) {
        FUZZ_CHECK(call <= static_cast<int>(2 * file.size() + 4), "the reading does not advance");
        const int view = (script >> (2 * (call % 4))) & 3;
        const auto pos = static_cast<std::size_t>(at);
        const std::string_view rest = std::string_view(file).substr(pos);
        const std::size_t raw = rawOnly.size();
        if (view == 0) {
            const std::string_view line = buffer.ReadLine();
            allRaw = false;
            // The line as the line rules cut it: up to a line end or its block's end, at most 255 bytes.
            FUZZ_CHECK(line.size() <= kMaxLineLength && rest.substr(0, line.size()) == line &&
                           line.find_first_of("\r\n") == std::string_view::npos,
                       "ReadLine at %zu", pos);
            FUZZ_CHECK(buffer.BufFilePos + buffer.BufPos - 1 >= at + static_cast<std::int64_t>(line.size()),
                       "ReadLine at %zu consumed less than its line", pos);
        } else if (view == 1) {
            const RawLine line = buffer.ReadRawLine();
            FUZZ_CHECK(rest.substr(0, line.bytes.size()) == line.bytes &&
                           line.bytes.find_first_of("\r\n") == std::string_view::npos,
                       "raw line at %zu", pos);
            FUZZ_CHECK(line.bytes.size() <= BlockSize, "raw piece of %zu bytes", line.bytes.size());
            const std::string_view after = rest.substr(line.bytes.size());
            FUZZ_CHECK(line.end == "" || line.end == "\n" || line.end == "\r" || line.end == "\r\n",
                       "line end of %zu bytes", line.end.size());
            FUZZ_CHECK(after.substr(0, line.end.size()) == line.end, "line end at %zu", pos);
            FUZZ_CHECK(line.end != "\r" || after.size() < 2 || after[1] != '\n', "CR LF split at %zu", pos);
            if (line.end.empty()) {
                // A piece of a longer line, or the end of the input.
                FUZZ_CHECK(line.continues == !after.empty(), "continues at %zu", pos);
            } else {
                FUZZ_CHECK(!line.continues, "a line with its end continues");
            }
            rawOnly.append(line.bytes).append(line.end);
        } else {
            const std::string_view peeked = buffer.Peek();
            FUZZ_CHECK(peeked.size() <= BlockSize && rest.substr(0, peeked.size()) == peeked, "Peek at %zu",
                       pos);
            FUZZ_CHECK(!peeked.empty() || rest.empty(), "nothing to Peek at %zu of %zu", pos, file.size());
            const std::size_t skip = view == 2 ? peeked.size() : (peeked.size() + 2) / 3;
            buffer.Skip(skip);
            rawOnly.append(peeked.substr(0, skip));
        }
        const std::int64_t now = buffer.BufFilePos + buffer.BufPos - 1;
        FUZZ_CHECK(now >= at && now <= static_cast<std::int64_t>(file.size()), "position %lld after %lld",
                   static_cast<long long>(now), static_cast<long long>(at));
        FUZZ_CHECK(view == 0 || now == at + static_cast<std::int64_t>(rawOnly.size() - raw),
                   "position %lld after %lld, %zu bytes consumed", static_cast<long long>(now),
                   static_cast<long long>(at), rawOnly.size() - raw);
        at = now;
    }
    FUZZ_CHECK(at == static_cast<std::int64_t>(file.size()), "ended at %lld of %zu",
               static_cast<long long>(at), file.size());
    FUZZ_CHECK(!allRaw || rawOnly == file, "read raw, %zu bytes came out of %zu", rawOnly.size(),
               file.size());
}

void FuzzRead(InputReader& input, bool raw, int sizeEvery, bool stream, std::size_t maxChunk) {
    const std::size_t padLength = static_cast<std::size_t>(input.Byte()) << 8 | input.Byte();
    const char padByte = static_cast<char>(input.Byte());
    const std::uint8_t script = input.Byte();
    MemoryFileSystem files;
    files.contents = std::string(padLength, padByte).append(input.Rest());
    files.stream = stream;
    files.maxChunk = maxChunk;

    CountingView view;
    TFileBuffer buffer(view, files);
    buffer.SetMode(FileAccess::Read, raw ? FileContent::Raw : FileContent::Text);
    buffer.OpenFile("in");
    FUZZ_CHECK(buffer.IsOpen, "open failed");
    if (script == 0 || raw) {
        FuzzLines(buffer, view, files, raw, sizeEvery, stream);
    } else {
        FuzzViews(buffer, files.contents, script);
    }
    FUZZ_CHECK(view.messages.empty(), "message: %s", view.messages.front().c_str());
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
    std::int64_t flushed = 0;
    const std::size_t extra = raw ? 0 : 2;
    for (int r = 0; r < repeats; ++r) {
        for (std::string_view piece : pieces) {
            if (waiting + piece.size() + extra > TFileBuffer::BlockLimit(flushed)) {
                blocks.push_back(waiting);
                flushed += static_cast<std::int64_t>(waiting);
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
