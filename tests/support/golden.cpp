/*
 * Compares observed text with a stored recording, or stores it when recording is switched on, and
 * offers helpers that turn bytes, directories and temporary paths into text that stays the same
 * between runs.
 */
#include "golden.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "temp_dir.h"

namespace quenbrix::test {

namespace {

// Just the exact value "1" records; unset, empty or "0" compares.
bool Recording() {
    const char* flag = std::getenv("QUENBRIX_RECORD_GOLDEN");
    return flag != nullptr && std::string_view(flag) == "1";
}

}  // namespace

std::string CompareWithGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(QUENBRIX_TEST_DATA) + name;
    if (Recording()) {
        WriteFile(path, actual);
        return {};
    }
    // A missing recording counts as a difference, so a mistyped name cannot pass.
    if (!Exists(path)) {
        return "no recording at " + path;
    }
    const std::string expected = ReadFile(path);
    if (expected == actual) {
        return {};
    }
    std::size_t at = 0;
    int line = 1;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        line += expected[at] == '\n' ? 1 : 0;
        ++at;
    }
    auto lineAround = [at](const std::string& text) {
        // Searches backwards from the byte before `at`, so that a difference at a line feed shows
        // the line it ends.
        const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
        return text.substr(from, text.find('\n', from) - from);
    };
    return name + " differs at line " + std::to_string(line) + ":\n  recorded: " + lineAround(expected) +
           "\n  now:      " + lineAround(actual);
}

std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // A plain char may be negative, which would print a byte such as 0xe9 with extra leading
        // digits.
        const auto code = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\x1b') {
            out += "\\e";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (code < 0x20 || code >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", code);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string DescribeFiles(const std::string& dir, const std::set<std::string>& skip) {
    std::string out;
    for (const std::string& name : ListDir(dir)) {
        if (skip.count(name) > 0) {
            continue;
        }
        const std::string bytes = ReadFile(dir + name);
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : bytes) {
            // The product wraps modulo 2^64, as FNV-1a intends.
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        // Needs 40 at most: 20 digits of size, 16 of hash, two spaces, the line feed and the
        // terminator.
        char line[64];
        std::snprintf(line, sizeof line, " %zu %016llx\n", bytes.size(),
                      static_cast<unsigned long long>(hash));
        out += Escaped(name) + line;
    }
    return out;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again. `from` must not be empty, since it would match without end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace quenbrix::test
