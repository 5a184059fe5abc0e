/*
 * Makes uuencoded and base64 members for tests, along with the random data to put in them.
 * EncodeMember builds its text directly, while GnuUuencode, Base64Member and GnuUudecode write
 * their input to a TempDir, run an external command through the shell and read the result back
 * before the directory goes. The random helpers depend only on their seed or generator, so a
 * failing input can be made again.
 */
#include "uu_fixtures.h"

#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "temp_dir.h"

namespace quenbrix::test {

namespace {

// Zero becomes a backquote instead of a space; 1 gives "!" and 63 gives "_".
char EncodeChar(unsigned value) {
    return value == 0 ? '`' : static_cast<char>(value + 32);
}

}  // namespace

std::string EncodeMember(std::string_view name, std::string_view bytes, std::string_view lineEnd) {
    std::string out = "begin 644 " + std::string(name) + std::string(lineEnd);
    // A line carries at most 45 bytes, and its first character encodes how many. Empty input goes
    // straight to the closing lines.
    for (std::size_t at = 0; at < bytes.size(); at += 45) {
        const std::size_t n = std::min<std::size_t>(45, bytes.size() - at);
        out += EncodeChar(static_cast<unsigned>(n));
        for (std::size_t i = 0; i < n; i += 3) {
            auto byte = [&](std::size_t k) -> unsigned {
                // Past the end the group is filled with zeros; the count at the start of the line
                // tells a decoder to drop them.
                return i + k < n ? static_cast<unsigned char>(bytes[at + i + k]) : 0u;
            };
            // "Cat" is 0x436174, which splits into 16, 54, 5 and 52 and is written as "0V%T".
            const unsigned group = byte(0) << 16 | byte(1) << 8 | byte(2);
            for (int shift = 18; shift >= 0; shift -= 6) {
                out += EncodeChar((group >> shift) & 63);
            }
        }
        out += lineEnd;
    }
    out += "`";
    out += lineEnd;
    out += "end";
    out += lineEnd;
    return out;
}

std::string EncodeMemberWithoutEnd(std::string_view name, std::string_view bytes) {
    const std::string member = EncodeMember(name, bytes);
    // Searching from the back finds the closing line even when the name contains the same text;
    // the backquote line before it stays.
    return member.substr(0, member.rfind("end\n"));
}

std::string RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

std::string RandomLines(std::mt19937& random, std::size_t size) {
    std::string text;
    while (text.size() < size) {
        const unsigned kind = random() % 100;
        // Of 100 draws, 60 give 61 characters, 25 give 250 to 259, 12 give 0 to 299 and 3 give
        // 32763 to 32772.
        const std::size_t length = kind < 60   ? 61
                                   : kind < 85 ? 250 + random() % 10
                                   : kind < 97 ? random() % 300
                                               : 32768 - 5 + random() % 10;
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<char>(random());
            // A stray line end would split the line and spoil the chosen length.
            text += c == '\r' || c == '\n' ? 'x' : c;
        }
        // Zero to four line ends, CR and LF mixed: none joins this line to the next, several make
        // empty lines.
        for (std::size_t e = 0, ends = random() % 5; e < ends; ++e) {
            text += random() % 2 ? '\r' : '\n';
        }
    }
    return text;
}

std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        // A quote cannot be escaped inside single quotes, so the string is closed, an escaped
        // quote added and the string reopened: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal has no exit code and gives -1, so it never passes for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string GnuUuencode(std::string_view name, std::string_view bytes, bool base64) {
    TempDir dir;
    WriteFile(dir / "payload", bytes);
    const std::string command = std::string(QUENBRIX_UUENCODE) + (base64 ? " -m " : " ") +
                                ShellQuote(dir / "payload") + " " + ShellQuote(name) + " > " +
                                ShellQuote(dir / "encoded");
    if (RunCommand(command) != 0) {
        throw std::runtime_error("uuencode failed: " + command);
    }
    return ReadFile(dir / "encoded");
}

std::string Base64Member(std::string_view name, std::string_view bytes, int width, std::string_view lineEnd) {
    TempDir dir;
    WriteFile(dir / "payload", bytes);
    const std::string command = "base64 -w " + std::to_string(width) + " " + ShellQuote(dir / "payload") +
                                " > " + ShellQuote(dir / "encoded");
    if (RunCommand(command) != 0) {
        throw std::runtime_error("base64 failed: " + command);
    }
    std::string data = ReadFile(dir / "encoded");
    if (width == 0) {
        data += '\n';  // -w0 ends its one line with nothing
    }
    std::string member = "begin-base64 644 " + std::string(name) + "\n" + data + "====\n";
    std::string out;
    // The member is put together with "\n" first, so this one pass gives the header, data and
    // closing line the same line end.
    for (const char c : member) {
        if (c == '\n') {
            out += lineEnd;
        } else {
            out += c;
        }
    }
    return out;
}

std::string GnuUudecode(std::string_view encoded) {
    TempDir dir;
    WriteFile(dir / "encoded", encoded);
    // The exit status is ignored: what counts is whether an output file exists. No file and an
    // empty file both give an empty string.
    RunCommand(std::string(QUENBRIX_UUDECODE) + " -o " + ShellQuote(dir / "out") + " " +
               ShellQuote(dir / "encoded") + " 2>/dev/null");
    return Exists(dir / "out") ? ReadFile(dir / "out") : std::string();
}

}  // namespace quenbrix::test
