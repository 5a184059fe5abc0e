/*
 * Maps a transfer encoding's name to its enumerator, and decodes a part's data piece by piece,
 * either copying it or undoing quoted-printable. Whatever cannot be judged from the bytes seen so
 * far stays in the stream object between Decode calls, so a piece may end anywhere, even inside an
 * escape or between CR and LF. Quoted-printable data takes a fast path for plain runs and whole
 * escapes, and goes through a state machine byte by byte for the rest. Finish settles what is
 * still pending and clears the stream for another part.
 */
#include "formats/mime/transfer_decoding.h"

#include <algorithm>
#include <string>

#include "formats/mime/mime_text.h"

namespace quenbrix {

namespace {

using mime_text::HexValue;
using mime_text::IsBlank;

// The line end at the end of `input`, if any: LF, CR LF, or a CR that may still become CR LF.
std::size_t TrailingLineEnd(std::string_view input) {
    if (input.empty()) {
        return 0;
    }
    if (input.back() == '\n') {
        // "ab\r\n" gives 2 and "ab\n" gives 1; the size test keeps a lone LF from being read
        // before its start.
        return input.size() >= 2 && input[input.size() - 2] == '\r' ? 2 : 1;
    }
    return input.back() == '\r' ? 1 : 0;
}

}  // namespace

// Comments may nest, so a depth is counted rather than a flag: "(a(b)c) Base64" leaves "base64". A
// ")" with no open comment stays in the name, which then matches nothing.
TransferEncoding ClassifyTransferEncoding(std::string_view value) {
    std::string name;
    int comment = 0;
    for (const char c : value) {
        if (c == '(') {
            ++comment;
        } else if (c == ')' && comment > 0) {
            // Blanks are skipped wherever they stand, not only at the ends. The cap of 32 bounds
            // the string for any input; the longest name compared below has 16 characters, so a
            // name that was cut cannot match by accident.
            --comment;
        } else if (comment == 0 && !IsBlank(c) && c != '\r' && c != '\n' && name.size() < 32) {
            name += mime_text::Lower(c);
        }
    }
    if (name == "base64") {
        return TransferEncoding::Base64;
    }
    if (name == "quoted-printable") {
        return TransferEncoding::QuotedPrintable;
    }
    if (name == "x-uuencode" || name == "uuencode" || name == "x-uue") {
        return TransferEncoding::Uuencode;
    }
    return TransferEncoding::Identity;
}

std::size_t CopyStream::Decode(std::string_view input, char* out) {
    // Without this return an empty piece would push out the held line end although no data has
    // followed it.
    if (input.empty()) {
        return 0;
    }
    char* o = out;
    // A held CR and a LF now: one line end, still held.
    if (m_heldLength == 1 && m_held[0] == '\r' && input.front() == '\n') {
        // A held lone LF also has length 1, which is why the byte itself is tested too. Fed "ab\r"
        // and then "\ncd", the stream writes "ab", joins CR and LF here, and then writes "\r\ncd".
        m_held[1] = '\n';
        m_heldLength = 2;
        input.remove_prefix(1);
        if (input.empty()) {
            return 0;
        }
    }
    // Not memcpy: `out` may be null where the room is nothing.
    o = std::copy_n(m_held.data(), m_heldLength, o);
    // More data has come, so the old line end went out first; only the one ending this piece is
    // held now. The output is thus never longer than the input plus what was held before.
    const std::size_t held = TrailingLineEnd(input);
    o = std::copy_n(input.data(), input.size() - held, o);
    std::copy_n(input.data() + input.size() - held, held, m_held.data());
    m_heldLength = held;
    return static_cast<std::size_t>(o - out);
}

std::size_t CopyStream::Finish(bool lastLineEndIsData, char* out) {
    const std::size_t written = lastLineEndIsData ? m_heldLength : 0;
    std::copy_n(m_held.data(), written, out);
    m_heldLength = 0;
    return written;
}

char* QuotedPrintableStream::FlushHeld(char* out) {
    out = std::copy_n(m_held.data(), m_heldLength, out);
    m_heldLength = 0;
    return out;
}

char* QuotedPrintableStream::FlushBlanks(char* out) {
    out = std::copy_n(m_blanks.data(), m_blankCount, out);
    m_blankCount = 0;
    return out;
}

// Takes one byte through the state machine. A return means the byte is used up; a continue means
// the pending sequence turned out to be literal, was written, and the same byte is judged again in
// the new state.
char* QuotedPrintableStream::Byte(char c, char* out) {
    // A held line end is data as soon as anything of the next line comes.
    if (m_heldLength > 0) {
        out = FlushHeld(out);
    }
    for (;;) {
        switch (m_state) {
            case State::Text:
                if (c == '=') {
                    // Blanks before "=" are not at the line's end.
                    out = FlushBlanks(out);
                    m_state = State::Equals;
                } else if (IsBlank(c)) {
                    // The 1025th blank in a row sends the first 1024 out and is then held alone,
                    // so the array cannot overflow.
                    if (m_blankCount == kMaxHeldBlanks) {
                        out = FlushBlanks(out);
                    }
                    m_blanks[m_blankCount++] = c;
                } else if (c == '\n') {
                    // The blanks held here stood at the line's end, so they are dropped rather
                    // than flushed.
                    m_blankCount = 0;
                    m_held[0] = '\n';
                    m_heldLength = 1;
                } else if (c == '\r') {
                    // The held blanks stay untouched: only the next byte tells whether this CR
                    // ends the line, making them trailing, or is data.
                    m_state = State::AfterCr;
                } else {
                    out = FlushBlanks(out);
                    *out++ = c;
                }
                return out;
            case State::AfterCr:
                m_state = State::Text;
                if (c == '\n') {
                    m_blankCount = 0;
                    m_held = {'\r', '\n'};
                    m_heldLength = 2;
                    return out;
                }
                // The CR was data, so the blanks before it are too and must go out ahead of it.
                out = FlushBlanks(out);
                *out++ = '\r';
                continue;
            case State::Equals:
                if (HexValue(c) >= 0) {
                    // Kept as the character, not its value, so that it can be written back
                    // unchanged if no second digit follows.
                    m_hex = c;
                    m_state = State::EqualsHex;
                    return out;
                }
                if (IsBlank(c)) {
                    // The array is empty at this point, since "=" flushed it; from here it holds
                    // the blanks after the "=".
                    m_blanks[m_blankCount++] = c;
                    m_state = State::EqualsBlanks;
                    return out;
                }
                if (c == '\n') {
                    m_state = State::Text;  // a soft line break
                    return out;
                }
                if (c == '\r') {
                    m_state = State::EqualsCr;
                    return out;
                }
                *out++ = '=';
                // The byte after a literal "=" may itself start an escape: "==41" gives "=A".
                m_state = State::Text;
                continue;
            case State::EqualsHex:
                m_state = State::Text;
                if (HexValue(c) >= 0) {
                    *out++ = static_cast<char>(HexValue(m_hex) * 16 + HexValue(c));
                    return out;
                }
                *out++ = '=';
                *out++ = m_hex;
                // "=4G" comes out as it stands: "=4" here, then G as text.
                continue;
            case State::EqualsBlanks:
                // With the array full, a further blank falls through: "=" and the held blanks are
                // written, and the blank is judged as text.
                if (IsBlank(c) && m_blankCount < kMaxHeldBlanks) {
                    m_blanks[m_blankCount++] = c;
                    return out;
                }
                if (c == '\n') {
                    m_blankCount = 0;
                    m_state = State::Text;
                    return out;
                }
                if (c == '\r') {
                    // The blanks are kept until the next byte shows whether this is a soft line
                    // break; if it is not, they are written between "=" and the CR.
                    m_state = State::EqualsCr;
                    return out;
                }
                *out++ = '=';
                out = FlushBlanks(out);
                m_state = State::Text;
                continue;
            case State::EqualsCr:
                m_state = State::Text;
                if (c == '\n') {
                    m_blankCount = 0;
                    return out;
                }
                *out++ = '=';
                out = FlushBlanks(out);
                *out++ = '\r';
                continue;
        }
    }
}

std::size_t QuotedPrintableStream::Decode(std::string_view input, char* out) {
    char* o = out;
    const char* in = input.data();
    const char* const end = in + input.size();
    while (in < end) {
        // Most bytes stand for themselves: copy them in runs.
        if (m_state == State::Text && m_heldLength == 0 && m_blankCount == 0) {
            // The run may bypass the state machine only because nothing is pending; otherwise
            // these bytes would overtake held blanks or a held line end.
            const char* run = in;
            while (run < end && *run != '=' && *run != '\r' && *run != '\n' && !IsBlank(*run)) {
                ++run;
            }
            o = std::copy(in, run, o);
            in = run;
            if (in == end) {
                break;
            }
            // An escape that stands whole in the piece, the next most common thing.
            if (*in == '=' && end - in >= 3 && HexValue(in[1]) >= 0 && HexValue(in[2]) >= 0) {
                *o++ = static_cast<char>(HexValue(in[1]) * 16 + HexValue(in[2]));
                in += 3;
                continue;
            }
        }
        // Handles blanks, line ends, escapes split between pieces, and any "=" without two digits
        // behind it.
        o = Byte(*in++, o);
    }
    return static_cast<std::size_t>(o - out);
}

// In the two states handled below nothing else is held: the byte that led there already flushed
// any earlier line end.
std::size_t QuotedPrintableStream::Finish(bool lastLineEndIsData, char* out) {
    char* o = out;
    switch (m_state) {
        case State::EqualsHex:
            *o++ = '=';
            *o++ = m_hex;
            break;
        case State::AfterCr:
            // A CR as the last byte ends the last line.
            m_held[0] = '\r';
            // Treated as a held line end, so the flag decides about it just as for LF or CR LF.
            m_heldLength = 1;
            break;
        default:
            // Blanks at the very end, and an "=" there (a soft line break with no line behind it), are
            // not data.
            break;
    }
    if (lastLineEndIsData) {
        o = FlushHeld(o);
    }
    m_state = State::Text;
    m_blankCount = 0;
    m_heldLength = 0;
    return static_cast<std::size_t>(o - out);
}

}  // namespace quenbrix
