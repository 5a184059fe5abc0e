// The transfer encodings of a MIME part's data, other than base64 (formats/base64/base64_stream.h):
// which one a Content-Transfer-Encoding names, and the decoders for quoted-printable and for data that
// is copied as it stands. Both decoders are fed the part's lines in pieces of any size, line ends
// included, and write into the caller's buffer; they never allocate.
//
// The line end before a boundary line belongs to the boundary, not to the part's data, so both hold back
// the line end of the last line they were given until more data comes; Finish then writes it or not, as
// the part's end says (MimeParser: PartEnd::lastLineEndIsData).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quenbrix {

enum class TransferEncoding {
    Identity,         // 7bit, 8bit, binary, none given, and any name not known: copied as it stands
    Base64,           // base64
    QuotedPrintable,  // quoted-printable
    Uuencode,         // x-uuencode, uuencode, x-uue: the caller decodes the data by the UU rules
};

// The encoding a Content-Transfer-Encoding value names: case is ignored, and so are blanks around it and
// comments in parentheses.
TransferEncoding ClassifyTransferEncoding(std::string_view value);

// Data copied as it stands, but for the held line end.
class CopyStream {
public:
    // Writes at most MaxOutput(input.size()) bytes at `out` and returns their number.
    std::size_t Decode(std::string_view input, char* out);
    // The end of the part: the held line end is written when it is data. Then a new part can start.
    std::size_t Finish(bool lastLineEndIsData, char* out);
    std::size_t MaxOutput(std::size_t inputSize) const { return inputSize + m_heldLength; }

private:
    std::array<char, 2> m_held{};
    std::size_t m_heldLength = 0;
};

// Quoted-printable as RFC 2045 describes it, read leniently:
// - "=" and two hexadecimal digits (either case) give that byte;
// - "=" at the end of a line (blanks may stand between them) is a soft line break: neither it nor the
//   line end is data;
// - any other "=" is kept as it stands, with what follows it;
// - blanks (spaces, tabs) at the end of a line are dropped, as transport may have added them; a run of
//   more than kMaxHeldBlanks of them is kept, so that nothing is held without bound;
// - a line end is LF or CR LF and is kept as it stands; a CR that no LF follows is data.
class QuotedPrintableStream {
public:
    static constexpr std::size_t kMaxHeldBlanks = 1024;

    std::size_t Decode(std::string_view input, char* out);
    std::size_t Finish(bool lastLineEndIsData, char* out);
    // Each input byte gives at most one output byte, and what is held comes out at most once.
    std::size_t MaxOutput(std::size_t inputSize) const { return inputSize + m_blankCount + 6; }

private:
    enum class State { Text, AfterCr, Equals, EqualsHex, EqualsBlanks, EqualsCr };
    char* FlushHeld(char* out);
    char* FlushBlanks(char* out);
    char* Byte(char c, char* out);

    State m_state = State::Text;
    char m_hex = 0;
    std::array<char, kMaxHeldBlanks> m_blanks{};
    std::size_t m_blankCount = 0;
    std::array<char, 2> m_held{};
    std::size_t m_heldLength = 0;
};

}  // namespace quenbrix
