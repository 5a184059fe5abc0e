// The rules of a base64 member, as GNU `uuencode -m` writes one: a `begin-base64 MODE NAME` line, lines
// of the RFC 4648 alphabet (A-Z a-z 0-9 + /) with "=" padding, and a closing `====` line. The member's
// file name comes from its first line by the UU rules (MemberFileName). Pure functions; none of them
// fails or reports anything.
#pragma once

#include <string_view>

#include "formats/uu/uu_line_rules.h"

namespace quenbrix {

// A line starting with this opens a base64 member, as one starting with "begin " opens a UU member.
inline constexpr std::string_view kBase64Begin = "begin-base64 ";

// Whether the line closes a base64 member: "====", surrounding blanks (spaces, tabs) ignored.
bool IsBase64End(std::string_view line);

// The bytes a line inside a base64 member carries. Surrounding blanks are ignored; the first "=" (padding)
// ends the line's data, so only the characters before it are decoded: four for three bytes, a last two or
// three for one or two. Nothing when the line holds a character that is neither in the alphabet nor "="
// (the line is passed over, like a line that is not data in a UU member). A line is taken as ReadLine
// hands it out, at most 255 characters; the rest of a longer one is not looked at.
DecodedLine DecodeBase64Line(std::string_view line);

}  // namespace quenbrix
