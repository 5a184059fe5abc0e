// Text of mail headers in other character sets: RFC 2047 encoded words (=?charset?B?...?= and
// =?charset?Q?...?=) and the conversion of bytes in a named charset to UTF-8, by the C library's iconv.
// What cannot be converted (no charset, a charset iconv does not know, bytes not valid in it) is kept as
// the bytes it is: a file name is never lost for want of a conversion.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenbrix {

// `bytes` in `charset` (case ignored) as UTF-8. UTF-8 and US-ASCII give the bytes as they are; nullopt when
// the charset is not known or the bytes are not valid in it.
std::optional<std::string> ConvertToUtf8(std::string_view bytes, std::string_view charset);

// `text` with every encoded word replaced by its bytes, converted to UTF-8 where the charset allows (a
// language after "*" in the charset is ignored). Encoded words that stand next to each other, with only
// blanks between them, are joined without those blanks, and the bytes of neighbours in the same charset
// are converted together (a character split between two words comes out whole). What only looks like an
// encoded word (no closing "?=", an encoding other than B or Q, a blank inside) stays as it stands. Time
// and memory grow linearly with the text.
std::string DecodeEncodedWords(std::string_view text);

}  // namespace quenbrix
