// The rules of an XX member: the UU member's shape (a `begin` line, data lines of a count character and
// groups of four characters for three bytes, six bits each, most significant first, an `end` line) over
// another alphabet, "+-0-9A-Za-z", in which a character is worth its place: "+" 0, "-" 1, "0" 2, "A" 12,
// "a" 38, "z" 63. A full line of 45 bytes starts with "h". Pure functions; none of them fails or reports
// anything.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/uu/uu_line_rules.h"

namespace quenbrix {

inline constexpr std::string_view kXxAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Characters an XX data line needs after its count character: four for every three bytes or part of them.
inline constexpr std::size_t XxCharsFor(std::size_t count) {
    return (count + 2) / 3 * 4;
}

// A line is an XX data line when its first character is in the alphabet (its value, 0 to 63, is the
// count) and is followed by the characters that count needs, all in the alphabet; characters behind
// those are not looked at. The payload is exactly those characters. Any other line gives a count of 0
// and an empty payload, as a line that is not a data line does under the UU rules.
DataLine ParseXxDataLine(std::string_view line);

// Exactly `count` bytes (nothing for 0 or below, at most 255) from groups of four payload characters.
// A payload from ParseXxDataLine is complete; from a direct caller, characters outside the alphabet and
// characters missing from a short payload are worth 0.
DecodedLine DecodeXxLine(std::string_view payload, std::int16_t count);

enum class MemberAlphabet : std::uint8_t {
    kNeither,  // the line is data in neither alphabet: the next line decides
    kUu,
    kXx
};

// Which alphabet a `begin` member's data is in, from its first line after the `begin` line. A UU data
// line holds no lower-case letter, and every XX line with more than a few bytes holds one, so:
// - a line that is an XX data line and no UU data line is XX;
// - a line that is both (no lower-case letter, only "+", "-", digits and capitals, so also a short
//   member's only line) is XX only when it is exactly as long as XX needs and too short for UU: a count
//   character worth w under XX is worth w + 11 or more under UU, so a UU line of its own count is always
//   longer than the XX reading needs (a full UU line "M" and 60 characters is UU);
// - any other UU data line is UU, and a line that is data in neither alphabet decides nothing.
MemberAlphabet AlphabetOfFirstLine(std::string_view line);

}  // namespace quenbrix
