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
// Longest long member file name, in bytes (the file system's limit for one name).
inline constexpr std::size_t kMaxLongName = 255;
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
// "_"; an empty base becomes "_", and so does a leading "-"), then the name's own extension (from its
// last dot, empty when a "\" or ":" follows that dot; "/", NUL and the control codes 1-31 and 127 in it
// become "_") or ".uud" when the name has no dot. The result is one file name that no listing hides, no
// terminal acts on and no command takes for an option: it holds no "/", no NUL and no control
// character, and never starts with "." or "-".
std::string MakeDosName(std::string_view name);

// The member's own file name from a `begin` line: the part after its last space (found as
// MemberFileName finds it, but not cut to 99 characters), made safe by LongFileName.
std::string LongMemberFileName(std::string_view line);

// A file name that keeps a member name as it stands, as far as that is safe: the part after its last
// "/" or "\", with NUL, "/" and the control codes 1-31 and 127 replaced by "_" and a leading "." or "-"
// replaced by "_"; an empty name, "." and ".." become "_". At most kMaxLongName bytes: a longer name is
// cut before its extension (from its last dot), so the extension stays. Every other byte stays, so a
// UTF-8 name keeps its letters.
std::string LongFileName(std::string_view name);

// The file name for a member name that its format gives whole, spaces included (a MIME part's file
// name, a yEnc `name=`): as for a name taken from a `begin` line, MakeDosName of its first 99
// characters, or with `longNames` LongFileName of all of it.
std::string FileNameFor(std::string_view name, bool longNames);

// The `number`-th other name for a member file name that is taken: "~N" put before its extension (from
// its last dot). A long name keeps its base whole (unless base, "~N" and extension would exceed
// kMaxLongName bytes); an 8.3 name has its base cut so that base and "~N" stay within 8 characters:
// "Helvetic.bf" gives "Helvet~1.bf".
std::string NumberedName(std::string_view fileName, int number, bool longName);

}  // namespace quenbrix
