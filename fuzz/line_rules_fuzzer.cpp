// Fuzz target: the UUE and base64 line rules on arbitrary bytes. Each operation is compared with a plain
// model written straight from the format's rules, and with the properties the decode run relies on: a
// decoded line holds exactly its count of bytes, and a member name, 8.3 or long, is one file name (no
// "/", no NUL) that is never hidden and holds no control character, the 8.3 one with a base of at most
// eight allowed characters, the long one of at most 255 bytes. The base64 line decoder is checked on the
// line as it is and on the line mapped into the alphabet (so that most such lines are data), against a
// model that takes the characters as one stream of six-bit values; every vector decoder must agree with
// the plain one.
//
// Input: byte 0 chooses a count for DecodeLine (its value minus 32, so -32 to 223); the rest is a line.
#include <algorithm>
#include <cstring>
#include <string>

#include "formats/base64/base64_decoders.h"
#include "formats/base64/base64_line_rules.h"
#include "formats/uu/group_decoders.h"
#include "formats/uu/uu_line_rules.h"
#include "fuzz_support.h"
#include "io/file_buffer.h"

namespace quenbrix::fuzz {
namespace {

// The characters that may stay in a member name's base, as the format lists them.
constexpr std::string_view kAllowed =
    "!#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~";

bool ModelAllowed(char c) {
    return c != '\0' && kAllowed.find(c) != std::string_view::npos;
}

unsigned ModelValue(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 32 ? 0 : code - 32;  // the backquote has become a space before this is asked
}

// DecodeLine step by step as the format states it, on a copy that loses four characters per group.
std::string ModelDecode(std::string_view payload, int count) {
    std::string s(payload);
    std::replace(s.begin(), s.end(), '`', ' ');
    std::string result;
    int n = count;
    auto at = [&s](std::size_t i) -> unsigned { return i < s.size() ? ModelValue(s[i]) : 0; };
    while (n > 0) {
        const unsigned a = at(0);
        const unsigned b = at(1);
        const unsigned c = n > 1 ? at(2) : 0;
        const unsigned d = n > 2 ? at(3) : 0;
        const unsigned b1 = (4 * a + b / 16) % 256;
        const unsigned b2 = ((16 * b) % 256 + c / 4) % 256;
        const unsigned b3 = ((64 * c) % 256 + d) % 256;
        if (n >= 3) {
            result += {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3)};
            s.erase(0, std::min<std::size_t>(4, s.size()));
        } else if (n == 2) {
            result += {static_cast<char>(b1), static_cast<char>(b2)};
        } else {
            result += static_cast<char>(b1);
        }
        n = n - 3 > 0 ? n - 3 : 0;
    }
    return result;
}

// The usual six-bit packing: for payloads within the alphabet it must give the same bytes.
std::string SixBitDecode(std::string_view payload, int count) {
    std::string result;
    for (std::size_t group = 0; static_cast<int>(result.size()) < count; group += 4) {
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t i = group + k;
            const unsigned v = i < payload.size() ? (static_cast<unsigned char>(payload[i]) - 32) & 63 : 0;
            bits = bits << 6 | v;
        }
        for (int shift = 16; shift >= 0 && static_cast<int>(result.size()) < count; shift -= 8) {
            result += static_cast<char>((bits >> shift) & 0xFF);
        }
    }
    return result;
}

std::size_t ModelLastCharPos(char ch, std::string_view text) {
    std::size_t r = 0;
    std::string t(text);
    for (std::size_t p = t.find(ch); p != std::string::npos; p = t.find(ch)) {
        r += p + 1;
        t = t.substr(p + 1, 99);
    }
    return r;
}

std::string ModelDosName(std::string_view name) {
    std::string base;
    std::string extension;
    if (name.find('.') == std::string_view::npos) {
        base = name;
        extension = ".uud";
    } else {
        base = name.substr(0, name.find('.'));
        extension = name.substr(name.rfind('.'));
        if (extension.find('\\') != std::string::npos || extension.find(':') != std::string::npos) {
            extension.clear();
        }
        for (char& c : extension) {
            if (c == '/' || static_cast<unsigned char>(c) < 32 || c == 127) {
                c = '_';
            }
        }
    }
    for (char& c : base) {
        if (!ModelAllowed(c)) {
            c = '_';
        }
    }
    if (!base.empty() && base.front() == '-') {
        base.front() = '_';
    }
    return (base.empty() ? "_" : base.substr(0, 8)) + extension;
}

// A member file name must be a single name, since the engine puts the destination directory in front
// of it, and a name that listings show, terminals print as text and commands do not take for options.
void CheckSafeName(const std::string& file) {
    FUZZ_CHECK(!file.empty() && file.front() != '.', "hidden or empty name %s", file.c_str());
    FUZZ_CHECK(file.front() != '-', "name %s starts with '-'", file.c_str());
    FUZZ_CHECK(file.find('/') == std::string::npos, "'/' in %s", file.c_str());
    FUZZ_CHECK(std::none_of(file.begin(), file.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }),
               "control character or NUL in a name of %zu bytes", file.size());
}

void CheckFileName(std::string_view name, const std::string& file) {
    CheckSafeName(file);
    const std::size_t dot = file.find('.');
    const std::string base = file.substr(0, dot);
    FUZZ_CHECK(base.size() <= kMaxBaseLength, "base of %zu characters", base.size());
    FUZZ_CHECK(std::all_of(base.begin(), base.end(), ModelAllowed), "disallowed character in base");
    FUZZ_CHECK(file == ModelDosName(name), "name differs from the model");
}

// The long name keeps every byte of the name's last part that is safe.
void CheckLongName(std::string_view name, const std::string& file) {
    CheckSafeName(file);
    FUZZ_CHECK(file.size() <= kMaxLongName, "long name of %zu bytes", file.size());
    const std::size_t separator = name.find_last_of("/\\");
    const std::string_view last = separator == std::string_view::npos ? name : name.substr(separator + 1);
    if (last.size() <= kMaxLongName && last != "." && last != ".." && !last.empty()) {
        FUZZ_CHECK(file.size() == last.size(), "long name of %zu bytes for %zu", file.size(), last.size());
        for (std::size_t i = 0; i < last.size(); ++i) {
            const auto code = static_cast<unsigned char>(last[i]);
            const bool unsafe = code < 32 || code == 127 || (i == 0 && (last[i] == '.' || last[i] == '-'));
            FUZZ_CHECK(file[i] == (unsafe ? '_' : last[i]), "byte %zu of a long name", i);
        }
    }
    for (const int number : {1, 99999}) {
        CheckSafeName(NumberedName(file, number, true));
        FUZZ_CHECK(NumberedName(file, number, true).size() <= kMaxLongName, "numbered long name too long");
    }
}

void CheckDataLine(std::string_view line) {
    const DataLine data = ParseDataLine(line);
    const bool lower = std::any_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (line.empty() || lower) {
        FUZZ_CHECK(data.count == 0 && data.payload.empty(), "a line that is not data gave count %d",
                   data.count);
        return;
    }
    const char first = line.front() == '`' ? ' ' : line.front();
    FUZZ_CHECK(data.count == static_cast<unsigned char>(first) - 32, "count %d", data.count);
    FUZZ_CHECK(data.payload == line.substr(1, 99), "payload of %zu characters", data.payload.size());

    const DecodedLine bytes = DecodeLine(data.payload, data.count);
    FUZZ_CHECK(bytes.size == static_cast<std::size_t>(std::max<int>(0, data.count)), "%zu bytes for count %d",
               bytes.size, data.count);
    FUZZ_CHECK(bytes.view() == ModelDecode(data.payload, data.count), "decoded bytes differ from the model");
}

void CheckDecode(std::string_view payload, int count) {
    const DecodedLine bytes = DecodeLine(payload, static_cast<std::int16_t>(count));
    FUZZ_CHECK(bytes.size == static_cast<std::size_t>(std::max(0, count)), "%zu bytes for count %d",
               bytes.size, count);
    FUZZ_CHECK(bytes.view() == ModelDecode(payload, count), "decoded bytes differ from the model");
    const bool inAlphabet = std::all_of(payload.begin(), payload.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 96;
    });
    if (inAlphabet) {
        FUZZ_CHECK(bytes.view() == SixBitDecode(payload, count), "six-bit packing differs");
    }
}

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string_view ModelTrim(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// A line inside a base64 member: blanks around it dropped; any character outside the alphabet and "="
// makes it no data; the data ends at the first "=", and its six-bit values, read as one stream of bits,
// give a byte for every eight.
std::string ModelBase64(std::string_view line) {
    const std::string_view text = ModelTrim(line.substr(0, 255));
    if (text.find_first_not_of(std::string(kBase64Alphabet) + "=") != std::string_view::npos) {
        return {};
    }
    std::string bytes;
    unsigned bits = 0;
    int held = 0;
    for (const char c : text.substr(0, text.find('='))) {
        bits = (bits << 6 | static_cast<unsigned>(kBase64Alphabet.find(c))) & 0xFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>(bits >> held);
        }
    }
    return bytes;
}

void CheckBase64Line(std::string_view line) {
    const DecodedLine bytes = DecodeBase64Line(line);
    FUZZ_CHECK(bytes.view() == ModelBase64(line),
               "base64 line of %zu characters: %zu bytes differ from the model", line.size(), bytes.size);
    FUZZ_CHECK(IsBase64End(line) == (ModelTrim(line) == "===="), "IsBase64End");
    const std::string_view data = ModelTrim(line.substr(0, 255));
    DecodedLine plain;
    const bool valid = decoders::DecodeBase64Plain(data, plain);
    const decoders::Base64Decoder vectors[] = {decoders::HasSsse3() ? decoders::DecodeBase64Ssse3 : nullptr,
                                               decoders::HasAvx2() ? decoders::DecodeBase64Avx2 : nullptr};
    for (const decoders::Base64Decoder decode : vectors) {
        DecodedLine fast;
        if (decode != nullptr) {
            const bool fastValid = decode(data, fast);
            FUZZ_CHECK(fastValid == valid && (!valid || fast.view() == plain.view()),
                       "a vector base64 decoder differs from the plain one");
        }
    }
}

// The line with every byte turned into a character of the alphabet, "=", a space or a tab.
std::string IntoBase64Alphabet(std::string_view line) {
    std::string mapped;
    for (const char c : line) {
        const unsigned v = static_cast<unsigned char>(c) % 70;
        mapped += v < 64 ? kBase64Alphabet[v] : v < 66 ? '=' : v < 68 ? ' ' : '\t';
    }
    return mapped;
}

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    using namespace quenbrix::fuzz;
    InputReader input(data, size);
    const int count = input.Byte() - 32;
    const std::string_view bytes = input.Rest();

    // Lines reach the rules at most 255 bytes long; payloads at most 99.
    const std::string_view line = bytes.substr(0, kMaxLineLength);
    CheckDataLine(line);
    CheckDecode(bytes.substr(0, kMaxPayload), count);

    const std::size_t last = LastCharPos(' ', line);
    FUZZ_CHECK(last == ModelLastCharPos(' ', line), "LastCharPos %zu", last);
    FUZZ_CHECK(last == 0 || line[last - 1] == ' ', "LastCharPos %zu is not a space", last);

    // The name part of a begin line, as the decode run takes it.
    const std::string begin = std::string("begin ").append(bytes.substr(0, kMaxLineLength - 6));
    const std::size_t m = ModelLastCharPos(' ', begin);
    CheckFileName(std::string_view(begin).substr(m, 99), MemberFileName(begin));
    // MakeDosName on names of any length.
    CheckFileName(bytes, MakeDosName(bytes));
    CheckSafeName(NumberedName(MakeDosName(bytes), 7, false));
    // The long forms.
    CheckLongName(bytes, LongFileName(bytes));
    CheckSafeName(LongMemberFileName(begin));

    CheckBase64Line(line);
    CheckBase64Line(IntoBase64Alphabet(line));
    return 0;
}
