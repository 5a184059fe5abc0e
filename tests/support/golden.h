// Recorded behaviour kept in files under tests/data/: a test describes what it observed as text and
// compares it with the stored file. With QUENBRIX_RECORD_GOLDEN=1 in the environment the test writes the
// file instead; that is done once, on the code whose behaviour is to be kept, before changing it.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace quenbrix::test {

// Empty when `actual` matches the stored file tests/data/`name` (or was just recorded); otherwise says
// where they first differ.
std::string CompareWithGolden(const std::string& name, const std::string& actual);

// `bytes` as printable text: control characters, backslash and bytes from 127 up as escapes (\r, \e,
// \xNN), so a terminal's progress line can be stored and read; a newline stays a line break.
std::string Escaped(std::string_view bytes);

// One line per file of `dir` (sorted), leaving out `skip`: its name, size and a 64-bit FNV-1a hash of
// its bytes.
std::string DescribeFiles(const std::string& dir, const std::set<std::string>& skip = {});

// `text` with every occurrence of `from` replaced by `to` (temporary paths made stable).
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

}  // namespace quenbrix::test
