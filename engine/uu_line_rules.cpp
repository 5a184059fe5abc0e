#include "uu_line_rules.h"

#include <algorithm>

namespace quenbrix {

namespace {

constexpr std::array<bool, 256> MakeAllowedNameChars() {
    std::array<bool, 256> allowed{};
    auto allow = [&allowed](int from, int to) {
        for (int c = from; c <= to; ++c) {
            allowed[static_cast<std::size_t>(c)] = true;
        }
    };
    allow('!', '!');
    allow('#', ')');  // # $ % & ' ( )
    allow('-', '-');
    allow('0', '9');
    allow('@', 'Z');
    allow('^', '{');  // ^ _ ` a-z {
    allow('}', '~');
    return allowed;
}

// Six-bit values of the characters. The backquote is the space's stand-in; characters below the space
// carry no value in the format and count as 0. Characters above the underscore keep their full value.
constexpr std::array<std::uint8_t, 256> MakeCharValues() {
    std::array<std::uint8_t, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[static_cast<std::size_t>(c)] = c < 32 || c == '`' ? 0 : static_cast<std::uint8_t>(c - 32);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> kCharValues = MakeCharValues();

inline bool IsLowerAscii(char c) {
    return c >= 'a' && c <= 'z';
}

}  // namespace

const std::array<bool, 256> AllowedNameChars = MakeAllowedNameChars();

std::string ReplaceChar(std::string_view text, char oldChar, char newChar) {
    std::string result(text);
    std::replace(result.begin(), result.end(), oldChar, newChar);
    return result;
}

DataLine ParseDataLine(std::string_view line) {
    if (line.empty() || std::any_of(line.begin(), line.end(), IsLowerAscii)) {
        return {};
    }
    const char first = line.front() == '`' ? ' ' : line.front();
    DataLine data;
    data.count = static_cast<std::int16_t>(static_cast<unsigned char>(first) - 32);
    data.payload = line.substr(1, kMaxPayload);
    return data;
}

DecodedLine DecodeLine(std::string_view payload, std::int16_t count) {
    DecodedLine out;
    auto value = [&payload](std::size_t i) -> unsigned {
        return i < payload.size() ? kCharValues[static_cast<unsigned char>(payload[i])] : 0;
    };
    std::size_t at = 0;
    int n = count;
    while (n > 0) {
        const unsigned a = value(at);
        const unsigned b = value(at + 1);
        const unsigned c = n > 1 ? value(at + 2) : 0;
        const unsigned d = n > 2 ? value(at + 3) : 0;
        const auto b1 = static_cast<char>((4 * a + b / 16) & 0xFF);
        const auto b2 = static_cast<char>(((16 * b) % 256 + c / 4) & 0xFF);
        const auto b3 = static_cast<char>(((64 * c) % 256 + d) & 0xFF);
        out.bytes[out.size++] = b1;
        if (n >= 2) {
            out.bytes[out.size++] = b2;
        }
        if (n >= 3) {
            out.bytes[out.size++] = b3;
            at += 4;
        }
        n = n > 3 ? n - 3 : 0;
    }
    return out;
}

std::size_t LastCharPos(char ch, std::string_view text) {
    std::size_t result = 0;
    std::string_view rest = text;
    for (std::size_t p = rest.find(ch); p != std::string_view::npos; p = rest.find(ch)) {
        result += p + 1;
        rest = rest.substr(p + 1, kMaxNamePart);
    }
    return result;
}

std::string MemberFileName(std::string_view line) {
    const std::size_t m = LastCharPos(' ', line);
    return MakeDosName(line.substr(std::min(m, line.size()), kMaxNamePart));
}

std::string MakeDosName(std::string_view name) {
    std::string base;
    std::string extension;
    const std::size_t firstDot = name.find('.');
    if (firstDot == std::string_view::npos) {
        base = name;
        extension = "." + std::string(kDefaultExtension);
    } else {
        base = name.substr(0, firstDot);
        extension = name.substr(name.rfind('.'));
        if (extension.find_first_of("\\:") != std::string::npos) {
            extension.clear();
        }
        // Neither can stand in a file name here: "/" would make the name a path, NUL would end it.
        std::replace(extension.begin(), extension.end(), '/', '_');
        std::replace(extension.begin(), extension.end(), '\0', '_');
    }
    for (char& c : base) {
        if (!AllowedNameChars[static_cast<unsigned char>(c)]) {
            c = '_';
        }
    }
    if (base.size() > kMaxBaseLength) {
        base.resize(kMaxBaseLength);
    }
    return base + extension;
}

}  // namespace quenbrix
