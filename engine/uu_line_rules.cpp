/*
 * Turns UUE data lines into bytes and `begin` lines into file names. A data line goes through
 * ParseDataLine, whose count and payload DecodeLine takes; a `begin` line goes through
 * MemberFileName, which finds the name with LastCharPos and shapes it with MakeDosName. The name
 * table and the chosen decoder are shared but constant.
 */
#include "uu_line_rules.h"

#include <algorithm>

#include "byte_scan.h"
#include "group_decoders.h"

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

}  // namespace

const std::array<bool, 256> AllowedNameChars = MakeAllowedNameChars();

std::string ReplaceChar(std::string_view text, char oldChar, char newChar) {
    std::string result(text);
    std::replace(result.begin(), result.end(), oldChar, newChar);
    return result;
}

DataLine ParseDataLine(std::string_view line) {
    if (line.empty() || HasLowerAscii(line.data(), line.size())) {
        return {};
    }
    // Only the count character is mapped here; the payload keeps its backquotes for the decoder.
    // "M" (77) gives a count of 45.
    const char first = line.front() == '`' ? ' ' : line.front();
    DataLine data;
    data.count = static_cast<std::int16_t>(static_cast<unsigned char>(first) - 32);
    data.payload = line.substr(1, kMaxPayload);
    return data;
}

namespace {

// Chosen once at start-up rather than behind a guard that every call would test.
const decoders::LineDecoder kDecode = decoders::BestDecoder();

}  // namespace

// Needs kDecode set, so no static initializer of another file may call it.
DecodedLine DecodeLine(std::string_view payload, std::int16_t count) {
    DecodedLine out;
    constexpr auto kCapacity = static_cast<std::int16_t>(std::tuple_size_v<decltype(out.bytes)>);
    kDecode(payload, std::min(count, kCapacity), out);
    return out;
}

std::size_t LastCharPos(char ch, std::string_view text) {
    std::size_t result = 0;
    std::string_view rest = text;
    // Each p counts from the start of rest, so the sum is the index just past the last hit: in
    // "begin 644 a.txt" 6 + 4 = 10, where the name starts.
    for (std::size_t p = rest.find(ch); p != std::string_view::npos; p = rest.find(ch)) {
        result += p + 1;
        rest = rest.substr(p + 1, kMaxNamePart);
    }
    return result;
}

std::string MemberFileName(std::string_view line) {
    const std::size_t m = LastCharPos(' ', line);
    // A line ending in a space gives an empty name, and so the file name ".uud".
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
        // Taken from the last dot, while the base ends at the first: "archive.tar.gz" becomes
        // "archive.gz".
        extension = name.substr(name.rfind('.'));
        if (extension.find_first_of("\\:") != std::string::npos) {
            extension.clear();
        }
        // Neither can stand in a file name here: "/" would make the name a path, NUL would end it.
        std::replace(extension.begin(), extension.end(), '/', '_');
        std::replace(extension.begin(), extension.end(), '\0', '_');
    }
    for (char& c : base) {
        // Without the cast, bytes from 128 up would index below the table where char is signed.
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
