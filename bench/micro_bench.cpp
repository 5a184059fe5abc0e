// Where the time of one data line goes: the line rules on a standard 61-character line, each decoder,
// the byte scans, a whole file read line by line, and a clock reading; the yEnc block decoders, the CRC-32
// paths and the XX line decoder; the base64 stream, the MIME parser and quoted-printable on blocks of mail.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "formats/base64/base64_stream.h"
#include "formats/mime/mime_parser.h"
#include "formats/mime/transfer_decoding.h"
#include "formats/uu/group_decoders.h"
#include "formats/uu/uu_line_rules.h"
#include "formats/xx/xx_line_rules.h"
#include "formats/yenc/yenc_decoders.h"
#include "io/file_buffer.h"
#include "run/clock.h"
#include "run/decode_view.h"
#include "run/uu_decode.h"
#include "silent_view.h"
#include "simd/byte_scan.h"
#include "simd/crc32.h"

namespace quenbrix {
namespace {

// A standard data line as GNU uuencode writes it: count character M (45 bytes), 60 characters.
std::string StandardLine() {
    std::mt19937 random(1);
    std::string line = "M";
    for (int i = 0; i < 60; ++i) {
        const unsigned value = random() % 64;
        line += value == 0 ? '`' : static_cast<char>(32 + value);
    }
    return line;
}

void BM_ParseDataLine(benchmark::State& state) {
    const std::string line = StandardLine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseDataLine(line));
    }
}
BENCHMARK(BM_ParseDataLine);

void BM_Decoder(benchmark::State& state, decoders::LineDecoder decode, bool available) {
    if (!available) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    const std::string line = StandardLine();
    const DataLine data = ParseDataLine(line);
    DecodedLine out;
    for (auto _ : state) {
        decode(data.payload, data.count, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 45);
}
BENCHMARK_CAPTURE(BM_Decoder, plain, decoders::DecodeLinePlain, true);
BENCHMARK_CAPTURE(BM_Decoder, ssse3, decoders::DecodeLineSsse3, decoders::HasSsse3());
BENCHMARK_CAPTURE(BM_Decoder, avx2, decoders::DecodeLineAvx2, decoders::HasAvx2());

void BM_DecodeLine(benchmark::State& state) {
    const std::string line = StandardLine();
    const DataLine data = ParseDataLine(line);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeLine(data.payload, data.count));
    }
}
BENCHMARK(BM_DecodeLine);

void BM_FindLineEnd(benchmark::State& state, bool vector) {
    const std::string text = StandardLine() + "\n" + StandardLine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vector ? FindLineEnd(text.data(), text.size())
                                        : plain::FindLineEnd(text.data(), text.size()));
    }
}
BENCHMARK_CAPTURE(BM_FindLineEnd, vector, true);
BENCHMARK_CAPTURE(BM_FindLineEnd, plain, false);

void BM_HasLowerAscii(benchmark::State& state, bool vector) {
    const std::string line = StandardLine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vector ? HasLowerAscii(line.data(), line.size())
                                        : plain::HasLowerAscii(line.data(), line.size()));
    }
}
BENCHMARK_CAPTURE(BM_HasLowerAscii, vector, true);
BENCHMARK_CAPTURE(BM_HasLowerAscii, plain, false);

using test::SilentView;

// ReadLine over a 4 MiB file of standard lines, warm in the page cache, through the real file system.
// Reported per line and as bytes per second.
void BM_ReadLine(benchmark::State& state) {
    char path[] = "/tmp/quenbrix-bench-XXXXXX";
    const int fd = mkstemp(path);
    const std::string line = StandardLine() + "\n";
    std::string file;
    while (file.size() < (4u << 20)) {
        file += line;
    }
    if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    close(fd);
    SilentView view;
    PosixFileSystem files;
    std::int64_t lines = 0;
    for (auto _ : state) {
        TFileBuffer input(view, files);
        input.OpenFile(path);
        while (!input.EndOfFile) {
            benchmark::DoNotOptimize(input.ReadLine());
            ++lines;
        }
        input.CloseFile();
    }
    unlink(path);
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadLine);

// The payload of the runs: about 32 MiB, whole groups of three bytes.
constexpr std::size_t kRunPayload = (32u << 20) - 2;

// A member of kRunPayload random bytes: uuencoded in standard lines, or in base64 lines of `width`
// characters (the width uuencode -m and base64 -w give).
std::string EncodedMember(bool base64, std::size_t width) {
    std::mt19937 random(4);
    std::string payload(kRunPayload, '\0');
    for (char& c : payload) {
        c = static_cast<char>(random());
    }
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text = base64 ? "begin-base64 644 member.bin\n" : "begin 644 member.bin\n";
    std::string line;
    const auto uu = [](unsigned value) { return value == 0 ? '`' : static_cast<char>(32 + value); };
    for (std::size_t at = 0; at < payload.size(); at += 3) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(payload[at + i]); };
        const unsigned group = byte(0) << 16 | byte(1) << 8 | byte(2);
        for (const int shift : {18, 12, 6, 0}) {
            line += base64 ? kBase64[group >> shift & 63] : uu(group >> shift & 63);
        }
        if (line.size() == width || at + 3 >= payload.size()) {
            text +=
                (base64 ? "" : std::string(1, uu(static_cast<unsigned>(line.size() / 4 * 3)))) + line + "\n";
            line.clear();
        }
    }
    return text + (base64 ? "====\n" : "`\nend\n");
}

// A whole run over such a member, warm in the page cache, into a directory in memory (/dev/shm) so that
// the disk does not weigh: what the larger reads and writes and the line loop cost. Bytes per second
// of input.
void BM_DecodeRun(benchmark::State& state, bool base64, std::size_t width) {
    char dir[] = "/dev/shm/quenbrix-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("cannot make a directory in /dev/shm");
        return;
    }
    const std::string input = std::string(dir) + "/in.uue";
    const std::string text = EncodedMember(base64, width);
    FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    std::fclose(file);
    SilentView view;
    SystemClock clock;
    PosixFileSystem files;
    const std::string output = std::string(dir) + "/member.bin";
    for (auto _ : state) {
        UUDecode(input, std::nullopt, DecodeEnv{view, clock, files});
        state.PauseTiming();
        struct stat st {};
        const bool whole =
            stat(output.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) == kRunPayload;
        unlink(output.c_str());
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the member did not decode whole");
            break;
        }
    }
    unlink(input.c_str());
    rmdir(dir);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_DecodeRun, uu, false, 60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeRun, base64_60, true, 60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeRun, base64_76, true, 76)->Unit(benchmark::kMillisecond);
// base64 of 4 MiB of random bytes in lines of `width` characters ended by `lineEnd`, decoded as one
// stream in blocks of 1 MiB, as a run hands them over. Bytes per second of input.
void BM_Base64Stream(benchmark::State& state, Base64Kernel kernel, Base64Mode mode, std::size_t width,
                     const char* lineEnd) {
    if (!KernelAvailable(kernel)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(3);
    std::string text;
    while (text.size() < (4u << 20)) {
        for (std::size_t i = 0; i < width; ++i) {
            text += kAlphabet[random() % 64];
        }
        text += lineEnd;
    }
    LineStops stops;
    stops.Add("--");
    Base64Stream stream(mode, kernel);
    std::vector<char> out(stream.MaxOutput(1u << 20) + 4096);
    constexpr std::size_t kBlock = 1u << 20;
    for (auto _ : state) {
        for (std::size_t at = 0; at < text.size(); at += kBlock) {
            const auto result = stream.Decode(std::string_view(text).substr(at, kBlock), out.data(), &stops);
            benchmark::DoNotOptimize(result);
        }
        benchmark::DoNotOptimize(stream.Finish(out.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
#define QUENBRIX_BASE64_STREAM(name, kernel)                                                               \
    BENCHMARK_CAPTURE(BM_Base64Stream, name##_mime_76, kernel, Base64Mode::IgnoreOthers, 76, "\n");        \
    BENCHMARK_CAPTURE(BM_Base64Stream, name##_mime_76_crlf, kernel, Base64Mode::IgnoreOthers, 76, "\r\n"); \
    BENCHMARK_CAPTURE(BM_Base64Stream, name##_member_60, kernel, Base64Mode::PassOverLines, 60, "\n")
QUENBRIX_BASE64_STREAM(plain, Base64Kernel::Plain);
QUENBRIX_BASE64_STREAM(ssse3, Base64Kernel::Ssse3);
QUENBRIX_BASE64_STREAM(avx2, Base64Kernel::Avx2);
QUENBRIX_BASE64_STREAM(avx512, Base64Kernel::Avx512);
#undef QUENBRIX_BASE64_STREAM

// A message with a 4 MiB base64 attachment in 76-character lines: every line through the MIME parser
// (what a run pays per line when it does not hand the part's runs of lines to the decoder at once).
void BM_MimeParserLines(benchmark::State& state) {
    std::mt19937 random(5);
    std::string message =
        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"=_b\"\n\n--=_b\n"
        "Content-Type: application/octet-stream; name=\"a.bin\"\nContent-Transfer-Encoding: base64\n\n";
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    while (message.size() < (4u << 20)) {
        for (int i = 0; i < 76; ++i) {
            message += kAlphabet[random() % 64];
        }
        message += '\n';
    }
    message += "--=_b--\n";
    for (auto _ : state) {
        MimeParser parser(InputKind::Message);
        for (std::size_t at = 0; at < message.size();) {
            const std::size_t end = message.find('\n', at) + 1;
            benchmark::DoNotOptimize(parser.Feed(std::string_view(message).substr(at, end - at)));
            at = end;
        }
        benchmark::DoNotOptimize(parser.Finish());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_MimeParserLines);

// 4 MiB of quoted-printable text (mostly plain characters, an escape in every ten, soft line breaks),
// decoded in 1 MiB blocks.
void BM_QuotedPrintable(benchmark::State& state) {
    std::mt19937 random(6);
    std::string text;
    while (text.size() < (4u << 20)) {
        for (int i = 0; i < 75; ++i) {
            text += random() % 10 == 0 ? std::string("=E9")
                                       : std::string(1, static_cast<char>('a' + random() % 26));
        }
        text += random() % 2 ? "=\n" : "\n";
    }
    std::vector<char> out(text.size() + 4096);
    for (auto _ : state) {
        QuotedPrintableStream stream;
        std::size_t written = 0;
        for (std::size_t at = 0; at < text.size(); at += 1u << 20) {
            written += stream.Decode(std::string_view(text).substr(at, 1u << 20), out.data());
        }
        benchmark::DoNotOptimize(written + stream.Finish(false, out.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_QuotedPrintable);

void BM_SystemClockReading(benchmark::State& state) {
    SystemClock clock;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.MonotonicNanos());
    }
}
BENCHMARK(BM_SystemClockReading);

// 16 MiB of random bytes as yEnc lines of 128 characters ended by CR LF, as posting programs write them:
// about one character in 64 escaped.
std::string YencText() {
    std::mt19937 random(2);
    std::string text;
    std::size_t column = 0;
    while (text.size() < (16u << 20)) {
        const auto c = static_cast<char>(random() + 42);
        if (c == '\0' || c == '\n' || c == '\r' || c == '=') {
            text += '=';
            text += static_cast<char>(c + 64);
            column += 2;
        } else {
            text += c;
            ++column;
        }
        if (column >= 128) {
            text += "\r\n";
            column = 0;
        }
    }
    return text;
}

// The text handed over in blocks of 1 MiB, as a run reads it; bytes per second of input.
void BM_YencDecoder(benchmark::State& state, decoders::YencDecoder decode, bool available) {
    if (!available) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    const std::string text = YencText();
    std::string out(1u << 20, '\0');
    for (auto _ : state) {
        YencState at = YencState::kLineStart;
        for (std::size_t from = 0; from < text.size(); from += out.size()) {
            const std::size_t size = std::min(out.size(), text.size() - from);
            benchmark::DoNotOptimize(decode(at, text.data() + from, size, out.data()));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_YencDecoder, plain, decoders::DecodeYencPlain, true);
BENCHMARK_CAPTURE(BM_YencDecoder, ssse3, decoders::DecodeYencSsse3, decoders::HasSsse3());
BENCHMARK_CAPTURE(BM_YencDecoder, avx2, decoders::DecodeYencAvx2, decoders::HasAvx2());
BENCHMARK_CAPTURE(BM_YencDecoder, avx512, decoders::DecodeYencAvx512, decoders::HasAvx512Vbmi2());

// What a run does with each block: the chosen decoder, then the CRC-32 of the bytes it wrote (compare
// bench/sabyenc_decode.py --memory, whose decoder checks the CRC on the way).
void BM_YencDecodeWithCrc(benchmark::State& state) {
    const std::string text = YencText();
    std::string out(1u << 20, '\0');
    for (auto _ : state) {
        YencState at = YencState::kLineStart;
        std::uint32_t crc = 0;
        for (std::size_t from = 0; from < text.size(); from += out.size()) {
            const std::size_t size = std::min(out.size(), text.size() - from);
            const YencBlockResult r = DecodeYencBlock(at, text.data() + from, size, out.data());
            crc = Crc32(crc, out.data(), r.written);
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_YencDecodeWithCrc);

void BM_Crc32(benchmark::State& state, crc::Crc32Function crc, bool available) {
    if (!available) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    const std::string bytes = YencText().substr(0, 1u << 20);
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc(0, bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK_CAPTURE(BM_Crc32, slicing, crc::Crc32Slicing, true);
BENCHMARK_CAPTURE(BM_Crc32, clmul, crc::Crc32Clmul, crc::HasClmul());

// A full XX line: "h" and 60 characters.
void BM_DecodeXxLine(benchmark::State& state) {
    std::mt19937 random(3);
    std::string line = "h";
    for (int i = 0; i < 60; ++i) {
        line += kXxAlphabet[random() % 64];
    }
    for (auto _ : state) {
        const DataLine data = ParseXxDataLine(line);
        benchmark::DoNotOptimize(DecodeXxLine(data.payload, data.count));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 45);
}
BENCHMARK(BM_DecodeXxLine);

}  // namespace
}  // namespace quenbrix
