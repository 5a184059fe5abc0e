/*
 * Turns the encoded words in header text into UTF-8, in one pass from left to right.
 * DecodeEncodedWords looks for "=?", has WordAt check and decode the candidate there, and collects
 * the bytes of neighbouring words in one charset before ConvertToUtf8 sees them. Two positions
 * drive the pass: `at`, where the search goes on, and `between`, the start of the text not yet
 * copied to the result. Decoded bytes whose conversion fails go into the result unconverted.
 */
#include "formats/mime/encoded_words.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "formats/mime/mime_text.h"

namespace quenbrix {

namespace {

using mime_text::EqualsNoCase;
using mime_text::IsWhite;
using mime_text::Lower;

// A charset name as mail writes them; anything else is not handed to iconv, whose names may carry
// options ("//IGNORE").
bool PlausibleCharset(std::string_view name) {
    if (name.empty() || name.size() > 40) {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.' || c == ':' || c == '+';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// base64 without complaint: characters outside the alphabet are passed over, "=" ends the data.
std::string DecodeB(std::string_view text) {
    std::string bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else if (c == '=') {
            break;
        }
        if (v >= 0) {
            // Each character adds six bits, and a byte is taken once eight are held; the cast
            // drops the older bits above it. "QU" gives 16 and 20, so `bits` is 1044 with 12 held,
            // and 1044 >> 4 is 65, "A". Fewer than eight bits left at the end are dropped.
            bits = (bits << 6 | static_cast<std::uint32_t>(v)) & 0xFFFFFF;
            held += 6;
            if (held >= 8) {
                held -= 8;
                bytes += static_cast<char>(bits >> held);
            }
        }
    }
    return bytes;
}

struct EncodedWord {
    std::string_view charset;
    std::string bytes;
    std::size_t end = 0;  // one past its closing "?="
};

// The encoded word at text[at] ("=?" there), if it is one.
std::optional<EncodedWord> WordAt(std::string_view text, std::size_t at) {
    const std::size_t charsetStart = at + 2;
    const std::size_t charsetEnd = text.find('?', charsetStart);
    // The encoding is a single character between two "?", so the next "?" must stand at charsetEnd
    // + 2; the size test comes before that read and also covers the read of text[charsetEnd + 1]
    // below.
    if (charsetEnd == std::string_view::npos || charsetEnd == charsetStart ||
        charsetEnd - charsetStart > 64 || charsetEnd + 2 >= text.size() || text[charsetEnd + 2] != '?') {
        return std::nullopt;
    }
    std::string_view charset = text.substr(charsetStart, charsetEnd - charsetStart);
    for (const char c : charset) {
        if (IsWhite(c) || c == '=') {
            return std::nullopt;
        }
    }
    const char encoding = Lower(text[charsetEnd + 1]);
    if (encoding != 'b' && encoding != 'q') {
        return std::nullopt;
    }
    const std::size_t textStart = charsetEnd + 3;
    std::size_t textEnd = textStart;
    while (textEnd < text.size() && text[textEnd] != '?' && !IsWhite(text[textEnd])) {
        ++textEnd;
    }
    if (textEnd + 1 >= text.size() || text[textEnd] != '?' || text[textEnd + 1] != '=') {
        return std::nullopt;
    }
    // Without a "*" find gives npos and the whole name stays; "utf-8*en" becomes "utf-8".
    charset = charset.substr(0, charset.find('*'));  // RFC 2231 adds a language after "*"
    const std::string_view encoded = text.substr(textStart, textEnd - textStart);
    return EncodedWord{charset,
                       encoding == 'b' ? DecodeB(encoded) : mime_text::DecodeHexEscapes(encoded, '=', true),
                       textEnd + 2};
}

}  // namespace

std::optional<std::string> ConvertToUtf8(std::string_view bytes, std::string_view charset) {
    for (const std::string_view same : {"utf-8", "utf8", "us-ascii", "ascii"}) {
        if (EqualsNoCase(charset, same)) {
            return std::string(bytes);
        }
    }
    if (!PlausibleCharset(charset)) {
        return std::nullopt;
    }
    const std::string name(charset);
    const iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // A UTF-8 character takes at most four bytes, so four times the input is usually enough; the
    // 16 leaves some room even for empty input.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t done = 0;
    bool ok = true;
    // Two rounds: the first converts the input, the second, with null input, writes out what a
    // stateful converter still holds. After E2BIG the same round runs again: iconv has moved `in`
    // and `inLeft` past what it converted, and `o` is taken anew from `done` because the resize
    // may move the buffer.
    for (bool flushing = false;;) {
        char* o = out.data() + done;
        std::size_t outLeft = out.size() - done;
        const std::size_t result = flushing ? iconv(converter, nullptr, nullptr, &o, &outLeft)
                                            : iconv(converter, &in, &inLeft, &o, &outLeft);
        done = out.size() - outLeft;
        if (result == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // Invalid or cut-off input fails the whole conversion, so no half-converted text gets
            // out.
            ok = false;
            break;
        }
        if (flushing) {
            break;
        }
        flushing = true;
    }
    iconv_close(converter);
    if (!ok) {
        return std::nullopt;
    }
    out.resize(done);
    return out;
}

std::string DecodeEncodedWords(std::string_view text) {
    std::string result;
    // Decoded words not yet converted: the bytes of neighbours in one charset.
    std::string_view groupCharset;
    std::string groupBytes;
    bool haveGroup = false;
    // Text since the last word.
    std::size_t between = 0;
    auto flushGroup = [&] {
        if (haveGroup) {
            const std::optional<std::string> converted = ConvertToUtf8(groupBytes, groupCharset);
            result += converted ? *converted : groupBytes;
            groupBytes.clear();
            haveGroup = false;
        }
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t next = text.find("=?", at);
        std::optional<EncodedWord> word;
        if (next != std::string_view::npos) {
            word = WordAt(text, next);
        }
        if (!word) {
            if (next == std::string_view::npos) {
                break;
            }
            // `between` stays put, so the rejected "=?" remains in the text copied later; the
            // search moves on by one character and can still find a word starting right behind it.
            at = next + 1;
            continue;
        }
        const std::string_view gap = text.substr(between, next - between);
        // An empty gap counts as blank, so words that touch are neighbours too.
        bool onlyBlanks = true;
        for (const char c : gap) {
            onlyBlanks = onlyBlanks && IsWhite(c);
        }
        // Blanks between two words are dropped; any other text stays.
        const bool adjacent = haveGroup && onlyBlanks;
        if (adjacent && EqualsNoCase(groupCharset, word->charset)) {
            groupBytes += word->bytes;
        } else {
            // The waiting group goes out before the gap that follows it, which keeps the text's
            // order.
            flushGroup();
            if (!adjacent) {
                result += gap;
            }
            groupCharset = word->charset;
            groupBytes = std::move(word->bytes);
            haveGroup = true;
        }
        at = between = word->end;
    }
    flushGroup();
    result += text.substr(between);
    return result;
}

}  // namespace quenbrix
