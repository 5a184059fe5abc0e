// The UUE rules below the member markers: which lines carry data, what they decode to, and which file
// name a member gets from its `begin` line. Pure functions; none of them fails or reports anything.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quenbrix {

// Longest payload taken from a data line (the characters after the count character).
inline constexpr std::size_t kMaxPayload = 99;
// Longest member name taken from a `begin` line, and the window LastCharPos looks ahead.
inline constexpr std::size_t kMaxNamePart = 99;
// Longest base of a member file name.
inline constexpr std::size_t kMaxBaseLength = 8;
inline constexpr std::string_view kDefaultExtension = "uud";

// One flag per character code: may the character stay in the base of a member file name?
extern const std::array<bool, 256> AllowedNameChars;

// `text` with every `oldChar` replaced by `newChar`.
std::string ReplaceChar(std::string_view text, char oldChar, char newChar);

struct DataLine {
    // Count character's code minus 32 (-32 to 223); 0 when the line is not a data line.
    std::int16_t count = 0;
    // At most 99 characters after the count character; empty when the line is not a data line.
    // Points into the line given to ParseDataLine.
    std::string_view payload;
};

// A line is a data line when it is not empty and holds no lower-case letter a-z. A backquote counts as
// a space everywhere, both in the count character and in the payload.
DataLine ParseDataLine(std::string_view line);

// Largest count a data line can give (its first character's code minus 32).
inline constexpr int kMaxDataCount = 255 - 32;

// The bytes of one decoded line: exactly `count` of them for a count >= 1. Only the first `size` bytes
// are defined; the rest are left as they are, since clearing them would cost more than decoding.
struct DecodedLine {
    std::array<char, 255> bytes;
    std::size_t size = 0;
    std::string_view view() const { return {bytes.data(), size}; }
};

// Decodes `count` bytes from groups of four payload characters, each character worth its code minus 32
// (the backquote 0). Values above 63 are not masked and spill into the neighbouring byte. Characters
// below the space, and characters missing from a payload too short for its count, are worth 0. Empty
// for a count of 0 or below. No data line counts beyond 223; a larger count, from a direct caller,
// yields the first 255 bytes, all that a DecodedLine holds.
DecodedLine DecodeLine(std::string_view payload, std::int16_t count);

// Position (from 1) of the last `ch` in `text` as seen by a scan that looks at most 99 characters past
// each occurrence: an occurrence farther on, and everything after it, is not seen. 0 when `ch` does
// not occur.
std::size_t LastCharPos(char ch, std::string_view text);

// The member's file name from a `begin` line (one starting with "begin "): the part after its last
// space, at most 99 characters, made into a file name by MakeDosName.
std::string MemberFileName(std::string_view line);

// A file name for a member name: a base of at most 8 characters from AllowedNameChars (others become
// "_"), then the name's own extension (from its last dot, empty when a "\" or ":" follows that dot) or
// ".uud" when the name has no dot. The result is never a path: it holds no "/" and no NUL.
std::string MakeDosName(std::string_view name);

}  // namespace quenbrix
