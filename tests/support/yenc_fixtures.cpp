/*
 * Encodes bytes as yEnc posts, yEnc parts and XX members, and runs Python scripts on given input.
 * EncodeYenc and EncodeYencPart wrap the lines of EncodeYencData in header and trailer lines,
 * whose sizes and CRCs are taken from the raw bytes, not from the encoded text. EncodeXxMember
 * cuts its input into 45-byte pieces for EncodeXxLine. RunPython passes input and answer through
 * files in a temporary directory.
 */
#include "yenc_fixtures.h"

#include <stdexcept>

#include "formats/xx/xx_line_rules.h"
#include "simd/crc32.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {

namespace {

// Fills from the last digit back, so small values keep their leading zeros: 0x1a gives "0000001a".
std::string Hex8(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) {
        hex[static_cast<std::size_t>(i)] = kDigits[value & 15];
    }
    return hex;
}

std::uint32_t CrcOf(std::string_view bytes) {
    return Crc32(0, bytes.data(), bytes.size());
}

}  // namespace

std::string EncodeYencData(std::string_view bytes, const YencOptions& options) {
    std::string out;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(static_cast<unsigned char>(bytes[i]) + 42);
        const bool first = line.empty();
        // True for the character that fills the line: with lineLength 128, once 127 are in it.
        const bool last = line.size() + 1 >= options.lineLength || i + 1 == bytes.size();
        const bool nextIsDot = i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1] + 42) == '.';
        bool escape = c == 0 || c == '\n' || c == '\r' || c == '=';
        if (options.escapeOptional) {
            escape = escape || ((c == '\t' || c == ' ') && (first || last)) || (c == '.' && first);
        } else if (!options.dotStuffing) {
            // A lone leading "." stays as it is; `!last` rules out a next "." that would start
            // another line.
            escape = escape || (c == '.' && first && nextIsDot && !last);
        }
        if (escape) {
            line += '=';
            // NUL becomes "=@", LF "=J", CR "=M" and "=" itself "=}".
            line += static_cast<char>(c + 64);
        } else {
            line += static_cast<char>(c);
        }
        // `>=` because an escape pair can jump the limit, from 127 to 129 characters.
        if (line.size() >= options.lineLength || i + 1 == bytes.size()) {
            // The extra "." goes straight to `out` and so does not count towards lineLength. An
            // escaped "." leaves "=" in front and is not doubled.
            if (options.dotStuffing && line.front() == '.') {
                out += '.';
            }
            out += line + options.lineEnd;
            line.clear();
        }
    }
    return out;
}

std::string EncodeYenc(std::string_view name, std::string_view bytes, const YencOptions& options) {
    const std::string size = std::to_string(bytes.size());
    return "=ybegin line=" + std::to_string(options.lineLength) + " size=" + size +
           " name=" + std::string(name) + options.lineEnd + EncodeYencData(bytes, options) +
           "=yend size=" + size + " crc32=" + Hex8(CrcOf(bytes)) + options.lineEnd;
}

std::string EncodeYencPart(std::string_view name, std::string_view file, int number, int total,
                           std::size_t from, std::size_t to, const YencOptions& options) {
    // Needs from <= to <= file.size(). With from 100 and to 200 the part holds 100 bytes and
    // =ypart says begin=101 end=200.
    const std::string_view part = file.substr(from, to - from);
    const std::string& eol = options.lineEnd;
    return "=ybegin part=" + std::to_string(number) + " total=" + std::to_string(total) +
           " line=" + std::to_string(options.lineLength) + " size=" + std::to_string(file.size()) +
           " name=" + std::string(name) + eol + "=ypart begin=" + std::to_string(from + 1) +
           " end=" + std::to_string(to) + eol + EncodeYencData(part, options) +
           "=yend size=" + std::to_string(part.size()) + " part=" + std::to_string(number) +
           " pcrc32=" + Hex8(CrcOf(part)) + " crc32=" + Hex8(CrcOf(file)) + eol;
}

std::string EncodeXxLine(std::string_view bytes) {
    std::string line(1, kXxAlphabet[bytes.size()]);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        // Zeros fill up the last group, so it still gives four characters: a single byte 0xFF
        // yields the alphabet indices 63, 48, 0, 0, and the count character tells that one byte is
        // real.
        auto byte = [&bytes](std::size_t i) -> unsigned {
            return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
        };
        const unsigned group = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
        for (int shift = 18; shift >= 0; shift -= 6) {
            line += kXxAlphabet[group >> shift & 63];
        }
    }
    return line;
}

std::string EncodeXxMember(std::string_view name, std::string_view bytes, std::string_view lineEnd) {
    std::string out = "begin 644 " + std::string(name) + std::string(lineEnd);
    for (std::size_t at = 0; at < bytes.size(); at += 45) {
        out += EncodeXxLine(bytes.substr(at, 45)) + std::string(lineEnd);
    }
    return out + "+" + std::string(lineEnd) + "end" + std::string(lineEnd);
}

std::string RunPython(std::string_view script, std::string_view input) {
    TempDir dir;
    WriteFile(dir / "script.py", script);
    WriteFile(dir / "input", input);
    const std::string command = "/usr/bin/python3 " + ShellQuote(dir / "script.py") + " " +
                                ShellQuote(dir / "input") + " " + ShellQuote(dir / "answer");
    // A script that exits with 0 but writes no answer counts as failed too.
    if (RunCommand(command) != 0 || !Exists(dir / "answer")) {
        throw std::runtime_error("python script failed: " + command);
    }
    return ReadFile(dir / "answer");
}

}  // namespace quenbrix::test
