#include "formats/uu/uu_line_rules.h"

#include <algorithm>

#include "formats/uu/group_decoders.h"
#include "simd/byte_scan.h"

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

// Characters no file name of a member may hold: "/" would make it a path, NUL would end it, and a
// control character would reach the terminal of whoever lists the directory.
void ReplaceUnsafeNameChars(std::string& name) {
    for (char& c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127 || c == '/') {
            c = '_';
        }
    }
}

// Cuts `base` so that base and extension together take at most `limit` bytes, keeping at least one
// byte of the base (so a name never turns into its bare extension, a dot file); only an extension that
// leaves no room for that is cut too.
void FitName(std::string& base, std::string& extension, std::size_t limit) {
    if (base.size() + extension.size() <= limit) {
        return;
    }
    const std::size_t keep = std::min(base.size(), std::size_t{1});
    base.resize(std::max(keep, limit - std::min(limit, extension.size())));
    extension.resize(std::min(extension.size(), limit - std::min(limit, base.size())));
}

// From the last dot of a file name, that dot included; empty when there is none.
std::size_t ExtensionStart(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name.size() : dot;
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

DecodedLine DecodeLine(std::string_view payload, std::int16_t count) {
    DecodedLine out;
    constexpr auto kCapacity = static_cast<std::int16_t>(std::tuple_size_v<decltype(out.bytes)>);
    kDecode(payload, std::min(count, kCapacity), out);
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
        ReplaceUnsafeNameChars(extension);
    }
    for (char& c : base) {
        if (!AllowedNameChars[static_cast<unsigned char>(c)]) {
            c = '_';
        }
    }
    if (base.size() > kMaxBaseLength) {
        base.resize(kMaxBaseLength);
    }
    // An empty base would leave a dot file (".bash_login" from ".bash_login"), or "." itself, the
    // destination directory; a leading "-" would make a name that commands take for an option ("-rf"
    // in what `rm *` expands to).
    if (base.empty()) {
        base = "_";
    } else if (base.front() == '-') {
        base.front() = '_';
    }
    return base + extension;
}

std::string LongMemberFileName(std::string_view line) {
    const std::size_t m = LastCharPos(' ', line);
    return LongFileName(line.substr(std::min(m, line.size())));
}

std::string LongFileName(std::string_view name) {
    const std::size_t separator = name.find_last_of("/\\");
    std::string file(separator == std::string_view::npos ? name : name.substr(separator + 1));
    if (file.empty() || file == "." || file == "..") {
        return "_";
    }
    ReplaceUnsafeNameChars(file);
    if (file.front() == '.' || file.front() == '-') {
        file.front() = '_';
    }
    const std::size_t dot = ExtensionStart(file);
    std::string base = file.substr(0, dot);
    std::string extension = file.substr(dot);
    FitName(base, extension, kMaxLongName);
    return base + extension;
}

std::string FileNameFor(std::string_view name, bool longNames) {
    return longNames ? LongFileName(name) : MakeDosName(name.substr(0, kMaxNamePart));
}

std::string NumberedName(std::string_view fileName, int number, bool longName) {
    const std::string tag = "~" + std::to_string(number);
    const std::size_t dot = ExtensionStart(fileName);
    std::string base(fileName.substr(0, dot));
    std::string extension(fileName.substr(dot));
    if (longName) {
        FitName(base, extension, kMaxLongName - tag.size());
    } else {
        base.resize(std::min(base.size(), kMaxBaseLength - std::min(kMaxBaseLength, tag.size())));
    }
    return base + tag + extension;
}

}  // namespace quenbrix
