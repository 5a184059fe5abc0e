// Building UUE inputs for tests.
#pragma once

#include <cstdint>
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

// Runs GNU uuencode on `bytes` as member `name` and returns its output; `base64` asks for a base64
// member (uuencode -m: `begin-base64`, lines of 60 characters, `====`). Throws when the tool fails.
std::string GnuUuencode(std::string_view name, std::string_view bytes, bool base64 = false);

// Runs GNU uudecode on `encoded` and returns what it wrote for the first member, also when it stopped
// with an error (a truncated or damaged member leaves what was decoded before).
std::string GnuUudecode(std::string_view encoded);

// Runs a shell command and returns its exit status.
int RunCommand(const std::string& command);

// Quotes a path for the shell.
std::string ShellQuote(std::string_view text);

}  // namespace quenbrix::test
