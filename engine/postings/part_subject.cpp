#include "postings/part_subject.h"

#include <array>

#include "formats/mime/mime_text.h"

namespace quenbrix {

namespace {

using mime_text::EqualsNoCase;
using mime_text::IsBlank;
using mime_text::TrimWhite;

// A counter found in a subject: the bytes [begin, end) it takes and its two numbers.
struct Counter {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t number = 0;
    std::uint64_t total = 0;
};

// More digits than this make no part number: the counter is not taken.
constexpr std::size_t kMaxDigits = 9;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsWordByte(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    return at;
}

// The decimal number at `at`, leading zeros allowed; moves `at` behind it.
std::optional<std::uint64_t> ReadNumber(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        if (at - start == kMaxDigits) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        ++at;
    }
    return at > start ? std::optional<std::uint64_t>(value) : std::nullopt;
}

// Whether `word` stands at `at` without regard to case; moves `at` behind it if so.
bool ReadWord(std::string_view text, std::size_t& at, std::string_view word) {
    if (text.size() - at < word.size() || !EqualsNoCase(text.substr(at, word.size()), word)) {
        return false;
    }
    at += word.size();
    return true;
}

// The last "(N/M)" (with `open` and `close` as the brackets), blanks allowed inside.
std::optional<Counter> LastEnclosed(std::string_view text, char open, char close) {
    std::optional<Counter> found;
    for (std::size_t start = text.find(open); start != std::string_view::npos;
         start = text.find(open, start + 1)) {
        std::size_t at = SkipBlanks(text, start + 1);
        const std::optional<std::uint64_t> number = ReadNumber(text, at);
        at = SkipBlanks(text, at);
        if (!number || at >= text.size() || text[at] != '/') {
            continue;
        }
        at = SkipBlanks(text, at + 1);
        const std::optional<std::uint64_t> total = ReadNumber(text, at);
        at = SkipBlanks(text, at);
        if (total && at < text.size() && text[at] == close) {
            found = Counter{start, at + 1, *number, *total};
        }
    }
    return found;
}

// The last "N of M" standing as words, with a "part" and a "-" before it taken along.
std::optional<Counter> LastOfForm(std::string_view text) {
    std::optional<Counter> found;
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (!IsDigit(text[start]) || (start > 0 && IsWordByte(text[start - 1]))) {
            continue;
        }
        std::size_t at = start;
        const std::optional<std::uint64_t> number = ReadNumber(text, at);
        const std::size_t beforeOf = at;
        at = SkipBlanks(text, at);
        if (!number || at == beforeOf || !ReadWord(text, at, "of")) {
            continue;
        }
        const std::size_t afterOf = at;
        at = SkipBlanks(text, at);
        const std::optional<std::uint64_t> total = at > afterOf ? ReadNumber(text, at) : std::nullopt;
        if (!total || (at < text.size() && IsWordByte(text[at]))) {
            continue;
        }
        // "- part 2 of 5": the words before the numbers belong to the counter too.
        std::size_t begin = start;
        std::size_t back = begin;
        while (back > 0 && IsBlank(text[back - 1])) {
            --back;
        }
        if (back >= 4 && EqualsNoCase(text.substr(back - 4, 4), "part") &&
            (back == 4 || !IsWordByte(text[back - 5]))) {
            begin = back - 4;
        }
        found = Counter{begin, at, *number, *total};
    }
    return found;
}

// Whether `text` holds a "digits/digits" counter, as a set's "[1/8]" does.
bool HoldsCounter(std::string_view text) {
    for (std::size_t slash = text.find('/'); slash != std::string_view::npos;
         slash = text.find('/', slash + 1)) {
        std::size_t before = slash;
        while (before > 0 && IsBlank(text[before - 1])) {
            --before;
        }
        const std::size_t after = SkipBlanks(text, slash + 1);
        if (before > 0 && IsDigit(text[before - 1]) && after < text.size() && IsDigit(text[after])) {
            return true;
        }
    }
    return false;
}

// `text` without what replies, forwards and mailing lists put in front of a subject.
std::string_view WithoutPrefixes(std::string_view text) {
    static constexpr std::array<std::string_view, 6> kReplies = {"re:", "fwd:", "fw:", "aw:", "sv:", "wg:"};
    for (bool again = true; again;) {
        again = false;
        text = TrimWhite(text);
        for (const std::string_view reply : kReplies) {
            std::size_t at = 0;
            if (ReadWord(text, at, reply)) {
                text.remove_prefix(at);
                again = true;
            }
        }
        if (!text.empty() && text.front() == '[') {
            const std::size_t close = text.find(']');
            if (close != std::string_view::npos && !HoldsCounter(text.substr(0, close))) {
                text.remove_prefix(close + 1);
                again = true;
            }
        }
    }
    return text;
}

// Words separated by one space, and no "-" or blank at either end.
std::string Normalised(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (IsBlank(text[at])) {
            at = SkipBlanks(text, at);
            out += ' ';
        } else {
            out += text[at++];
        }
    }
    std::string_view trimmed = out;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '-')) {
        trimmed.remove_prefix(1);
    }
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '-')) {
        trimmed.remove_suffix(1);
    }
    return std::string(trimmed);
}

std::string ShownName(const std::string& key) {
    const std::size_t open = key.find('"');
    const std::size_t close = open == std::string::npos ? open : key.find('"', open + 1);
    if (close != std::string::npos && close > open + 1) {
        return key.substr(open + 1, close - open - 1);
    }
    std::string_view name = key;
    if (name.size() >= 5 && EqualsNoCase(name.substr(name.size() - 5), " yenc")) {
        name.remove_suffix(5);
    }
    return Normalised(name);
}

}  // namespace

std::optional<SubjectPart> ReadSubjectPart(std::string_view subject) {
    std::optional<Counter> counter = LastEnclosed(subject, '(', ')');
    if (!counter) {
        counter = LastEnclosed(subject, '[', ']');
    }
    if (!counter) {
        counter = LastOfForm(subject);
    }
    if (!counter || counter->number == 0 || counter->number > counter->total) {
        return std::nullopt;
    }
    std::string_view before = TrimWhite(subject.substr(0, counter->begin));
    std::string_view after = TrimWhite(subject.substr(counter->end));
    // "(part 2 of 5)": the brackets around a counter go with it.
    if (!before.empty() && !after.empty() &&
        ((before.back() == '(' && after.front() == ')') || (before.back() == '[' && after.front() == ']'))) {
        before.remove_suffix(1);
        after.remove_prefix(1);
    }
    SubjectPart part;
    part.key = Normalised(WithoutPrefixes(std::string(before) + " " + std::string(after)));
    part.name = ShownName(part.key);
    part.number = static_cast<std::uint32_t>(counter->number);
    part.total = static_cast<std::uint32_t>(counter->total);
    return part;
}

}  // namespace quenbrix
