// Small text helpers that the MIME readers share: ASCII case, blanks, hexadecimal digits. Mail headers
// are ASCII by rule; bytes from 128 up are never letters or digits here.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace quenbrix::mime_text {

inline char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Space and tab.
inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Blanks and line ends.
inline bool IsWhite(char c) {
    return IsBlank(c) || c == '\r' || c == '\n';
}

inline std::string_view TrimWhite(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsWhite(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// 0 to 15, or -1 for a byte that is no hexadecimal digit (either case).
inline int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// `escape` and two hexadecimal digits into that byte (RFC 2231's "%", RFC 2047's "="); an escape not
// followed by two digits stays as it is. With `underscoreIsSpace` (RFC 2047's Q encoding) "_" is a space.
inline std::string DecodeHexEscapes(std::string_view text, char escape, bool underscoreIsSpace = false) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == escape && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += underscoreIsSpace && text[i] == '_' ? ' ' : text[i];
        }
    }
    return bytes;
}

}  // namespace quenbrix::mime_text
