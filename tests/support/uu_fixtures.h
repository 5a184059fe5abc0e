// Building UUE inputs for tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace quenbrix::test {

// Standard uuencoding of `bytes` (45 bytes per line, "`" for zero values), with begin/end lines, every
// line ended by `lineEnd`.
std::string EncodeMember(std::string_view name, std::string_view bytes, std::string_view lineEnd = "\n");

// The same member cut off before its end line.
std::string EncodeMemberWithoutEnd(std::string_view name, std::string_view bytes);

// `size` pseudo-random bytes, the same for the same seed.
std::string RandomBytes(std::size_t size, std::uint32_t seed);

// Text of at least `size` bytes for the line rules: lines of random bytes (none a CR or LF), mostly
// of a standard data line's length, some around 255 bytes and some around a 32 KiB block, each ended
// by a run of up to four CRs and LFs (or none, joining it to the next), so that block ends fall inside
// lines, inside runs and right behind them.
std::string RandomLines(std::mt19937& random, std::size_t size);

// Runs GNU uuencode on `bytes` as member `name` and returns its output; `base64` asks for a base64
// member (uuencode -m: `begin-base64`, lines of 60 characters, `====`). Throws when the tool fails.
std::string GnuUuencode(std::string_view name, std::string_view bytes, bool base64 = false);

// A base64 member as coreutils `base64 -w WIDTH` writes the data of one (0: all on one line), between
// `begin-base64 644 NAME` and `====`, every line ended by `lineEnd`.
std::string Base64Member(std::string_view name, std::string_view bytes, int width,
                         std::string_view lineEnd = "\n");

// Runs GNU uudecode on `encoded` and returns what it wrote for the first member, also when it stopped
// with an error (a truncated or damaged member leaves what was decoded before).
std::string GnuUudecode(std::string_view encoded);

// Runs a shell command and returns its exit status.
int RunCommand(const std::string& command);

// Quotes a path for the shell.
std::string ShellQuote(std::string_view text);

}  // namespace quenbrix::test
