/*
 * Generates seeded random UU text and records how a UuMemberReader works through an input.
 * MixedUuLines picks the shape of each line with a weighted draw. TraceUuReader sends a text
 * through in-memory files and logs every stop with its position, so that runs with different line
 * decoders can be compared stop by stop and block by block. The output is closed before its bytes
 * are collected.
 */
#include "uu_reader_trace.h"

#include "formats/uu/uu_member_reader.h"
#include "io/file_buffer.h"
#include "memory_file_system.h"
#include "silent_view.h"

namespace quenbrix::test {

namespace {

// Both ends of the range, space and "`", stand for zero, so 65 characters cover 64 values.
char StandardChar(std::mt19937& random) {
    return static_cast<char>(' ' + random() % 65);
}

std::string StandardLine(std::mt19937& random) {
    std::string line = "M";
    for (int i = 0; i < 60; ++i) {
        line += StandardChar(random);
    }
    return line;
}

}  // namespace

std::string MixedUuLines(std::mt19937& random, std::size_t lines, std::size_t lead) {
    std::string text(lead, 'A');
    text += '\n';
    for (std::size_t n = 0; n < lines; ++n) {
        const unsigned kind = random() % 100;
        std::string line = StandardLine(random);
        std::string end = random() % 3 == 0 ? "\r\n" : "\n";
        if (kind < 70) {
            // standard
        } else if (kind < 76) {
            const char odd[] = {'a', 'z', '`' + 1, '~', '\x7f', '\x80', '\xff', '\t', '\x1f', '\0'};
            line[1 + random() % 60] = odd[random() % 10];
        } else if (kind < 80) {
            // The 60 data characters stay, so the count no longer fits them: "L" says 44 bytes,
            // "N" 46, "`" and space 0.
            const char counts[] = {'L', 'N', '`', ' ', '!', '_'};
            line[0] = counts[random() % 6];
        } else if (kind < 84) {
            line.resize(random() % 61);
        } else if (kind < 88) {
            // The bound is drawn anew on each pass, so lengths lean to the short side; they run
            // from 62 to 301.
            while (line.size() < 62 + random() % 240) {
                line += StandardChar(random);
            }
        } else if (kind < 93) {
            const char* const ends[] = {"\n\n", "\r\n\r\n", "\r\r\n", "\n\r", "\r", "\r\n\n", ""};
            end = ends[random() % 7];
        } else {
            const char* const markers[] = {"begin 644 a.bin", "begin 600 b", "end",    "END",
                                           "BEGIN",           "end of it",   "ENDING", "begin-base64 644 c"};
            line = markers[random() % 8];
        }
        text += line;
        text += end;
    }
    return text;
}

UuReadTrace TraceUuReader(std::string_view file, decoders::StandardLineDecoder standardLines,
                          const UuReadPlan& plan) {
    SilentView view;
    MemoryFileSystem inputFiles;
    inputFiles.contents = file;
    TFileBuffer input(view, inputFiles);
    input.OpenFile("in");
    MemoryFileSystem outputFiles;
    TFileBuffer output(view, outputFiles);
    output.SetMode(FileAccess::Write, FileContent::Raw);
    output.OpenFile("out");
    output.WriteData(std::string(plan.prefill, 'p'));

    UuMemberReader reader(standardLines);
    UuReadTrace trace;
    // A step of 0 would leave `until` where it is after a progress stop, so at least 1 is forced.
    const std::int64_t step = std::max<std::int64_t>(1, plan.step);
    std::int64_t until = step;
    bool writing = true;
    for (int members = 0;;) {
        const ReadStop stop = reader.Read(input, writing ? &output : nullptr, until);
        const std::string at = "@" + std::to_string(input.BufFilePos + input.BufPos);
        if (stop == ReadStop::InputEnd) {
            trace.stops.push_back("input end" + at);
            break;
        }
        if (stop == ReadStop::Progress) {
            trace.stops.push_back("progress" + at);
            until += step;
        } else if (stop == ReadStop::MemberEnd) {
            trace.stops.push_back("member end" + at);
        } else {
            trace.stops.push_back("new member" + at + " " + std::string(reader.BeginLine()));
            reader.Begin(reader.BeginLine());
            // `members` counts only when passing over is asked for. The first announced member
            // then gives 1 and gets no output, the second gives 2 and is written.
            writing = !plan.passOverEveryOther || ++members % 2 == 0;
        }
    }
    output.CloseFile();
    input.CloseFile();
    trace.written = std::move(outputFiles.written);
    trace.blocks = std::move(outputFiles.writeSizes);
    return trace;
}

}  // namespace quenbrix::test
