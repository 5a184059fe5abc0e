// File names as the window handles them. A Linux file name is a string of bytes and Qt's texts are
// Unicode; a byte that is not part of valid UTF-8 has no text of its own, so a name that went through a
// text and back would name another file. The window therefore keeps every name as its bytes, opens and
// writes with those, and makes text of them only to show them.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QUrl;

namespace quenbrix {

// Bytes (a name, or a message or status line that holds one) as text for the user: UTF-8 decoded, with
// the replacement character U+FFFD in place of every byte that is not part of a valid UTF-8 sequence.
QString ShownText(std::string_view bytes);

// The name that a local file URL stands for, as bytes: its path percent-decoded byte by byte (so "%E9"
// gives the byte 0xE9 whether or not that is UTF-8), after "//" and the host when the URL names one, as
// QUrl::toLocalFile has it. Empty for a URL that is not a local file.
std::string NameFromFileUrl(const QUrl& url);

// The file URL of the local file named by the bytes `name` (an absolute path): every byte that a URL
// cannot hold as it stands percent-encoded, so that NameFromFileUrl gives back the same bytes and the
// desktop opens the very file, also where the name is not UTF-8.
QUrl FileUrlOfName(std::string_view name);

// The bytes of a name that the user gave as `chosen` (the UTF-8 bytes of a dialog's or an edit box's
// text) after they were shown `shown` through ShownText. Where `chosen` begins with what was shown, all
// of it or the part up to and including one of its "/", those shown bytes stand in for that part: a
// name or directory offered with bytes that are not UTF-8 keeps them when the user takes it, adds to
// its end, or changes only what follows one of its "/". Otherwise, and always when `shown` is valid
// UTF-8, the result is `chosen` itself.
std::string KeepShownBytes(const std::string& chosen, std::string_view shown);

}  // namespace quenbrix
