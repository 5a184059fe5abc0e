// The structure of a MIME message (RFC 2045-2049) or of a mailbox of such messages, read line by line:
// for every line it is fed, the parser says what the line is (a header line, a boundary, a line of a
// part's body, ...), which part it belongs to and how that part is to be treated, and when a part ends.
// It decodes nothing and writes nothing: the caller hands each body line to the part's decoder
// (formats/base64/base64_stream.h, formats/mime/transfer_decoding.h, or the UU rules) and writes what
// comes out. It keeps no more than the open multiparts' boundaries (at most kMaxDepth of at most
// kMaxBoundary bytes), the header being read (bounded, see mime_header.h) and two part descriptions.
//
// Whether an input is mail at all: ClassifyInput. An input whose leading header block has no
// MIME-Version or Content-Type field is Plain and must be read exactly as an input without MIME is read:
// plain UU archives, and mail whose UU body came without MIME headers. Only for Message and Mailbox
// inputs is a parser made.
//
// How the caller drives it:
//   MimeParser parser(kind);
//   for each raw input line (its line end included):
//       MimeLine line = parser.Feed(rawLine);
//       if (line.ended)   finish the decoder of line.ended->part: write what it holds (its last line end
//                         only when lastLineEndIsData), close the file; when !line.ended->complete, give
//                         the no-end-line notice for it;
//       if (line.begins)  the header of line.part is over: open its decoder, and its file when
//                         line.part->written;
//       if (line.kind == MimeLineKind::Body)  hand line.data to the decoder of line.part; if
//                         line.part->searched, search the decoded text for members as a plain input is
//                         searched;
//       if (line.kind is Preamble or Epilogue)  search line.data (not part of any file);
//       if (line.deepNesting)  notice that parts nested too deeply were read as text (once per input).
//   at the end of the input: if (auto end = parser.Finish()) finish end->part as above.
//
// Lines: a line ends with LF, a CR before that LF belongs to the line end; the last line of an input
// may have no line end. A line longer than the caller's buffer may come in pieces: a piece without a LF
// is continued by the next Feed, and the continuation pieces are of the first piece's kind. Only the
// first piece is looked at to tell what a line is, so it must hold the line's first kMaxBoundary + 64
// bytes, or all of the line.
//
// Whole blocks at a time: while InBody(), every line that does not begin with one of BodyStops() (the
// "--" of a boundary; in a mailbox also "From " and ">") is a body line of Current(), given to its
// decoder as it stands. The caller may hand such runs of lines to the decoder itself (the base64 stream
// finds the stops on its own) and then tells the parser with BodyRunPassed; lines that begin with a
// stop go through Feed, which decides.
//
// The structure read:
// - A message: header lines (unfolded; a line that is neither a field nor a continuation ends the header
//   and is the body's first line), an empty line, the body. A mailbox is a sequence of messages, each
//   begun by a "From " line at the input's start or after an empty line; in bodies one ">" is removed
//   from ">From ", ">>From ", ... (mboxrd).
// - multipart/* with a boundary: a preamble, parts each begun by a delimiter line ("--" boundary,
//   blanks may follow), a close-delimiter ("--" boundary "--"), an epilogue. Every open multipart's
//   boundaries are looked for, the innermost first, and only whole: a boundary that begins another
//   (with "--b" open, "--bc" is not its delimiter) does not match. A delimiter of an outer multipart
//   ends every multipart inside it, and cuts short the part that was open there. A multipart without a
//   usable boundary (none, empty, longer than kMaxBoundary) is read as a text part.
// - message/rfc822 (also message/global and message/news) in 7bit, 8bit or binary: a message of its own,
//   its header and body parts read as above; it ends with the part that holds it. Encoded in base64 or
//   quoted-printable it is a leaf part like any other (written as part-N.eml).
// - Entities nested deeper than kMaxDepth (multiparts and messages counted together) are read as text
//   parts.
//
// Which parts become files (MimePart::written) and which are searched (MimePart::searched):
// - A part with a file name (Content-Disposition's filename, else Content-Type's name; see
//   mime_header.h for the forms) is written under that name, whatever its disposition.
// - A part without a name is written when its disposition is "attachment", and also when it is not
//   text (image/*, application/*, ...: an inline picture without a name is still a file the user
//   wants; message/* other than a whole message, such as message/partial, a piece of a message
//   split over several, or message/delivery-status, counts as text), under a name made from its type
//   that the caller gives it: "part-N" and an extension from a short table of common types
//   (AttachmentName), ".bin" for the rest, N counting such parts over the batch.
// - A text part without a name that is not an attachment is the message's own text: it is not written
//   but searched for members, once decoded. So are preambles, epilogues, multiparts read as text, and
//   x-uuencode parts (whose "begin" line names the file).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/base64/base64_stream.h"
#include "formats/mime/mime_header.h"
#include "formats/mime/transfer_decoding.h"

namespace quenbrix {

enum class InputKind { Plain, Message, Mailbox };

// What an input is, from its first bytes (as many as the caller has read, a block of at least 32 KiB or
// the whole input): Mailbox when it begins with a "From " line, Message when it does not, and Plain
// unless the leading header block (after that "From " line; up to the first empty line or the first line
// that is neither a header field nor a continuation) has a MIME-Version or a Content-Type field. A
// mailbox is also one when the header block of a later message that begins in `start` (at a "From "
// line after an empty line) has such a field: its first messages may be plain ones.
InputKind ClassifyInput(std::string_view start);

// The name a part without one is written under: "part-N" and the extension of its media type (lower
// case "type/subtype"), ".bin" for a type the table does not list. Short, so that an 8.3 name keeps
// the number whole (up to N = 999).
std::string AttachmentName(std::string_view mediaType, std::size_t number);

struct MimePart {
    // 1, 2, ... in the order the parts' bodies begin, over the whole input.
    std::size_t number = 0;
    // The mailbox message it belongs to, from 1 (always 1 in a single message).
    std::size_t message = 0;
    // Multiparts and messages around it.
    std::size_t depth = 0;
    // "text/plain", "image/png", ... in lower case.
    std::string mediaType;
    TransferEncoding encoding = TransferEncoding::Identity;
    // Content-Disposition's word in lower case, empty when none was given.
    std::string disposition;
    // The name its header gives, decoded; nullopt when it gives none.
    std::optional<std::string> headerName;
    // The name its header gives, when it is written under it; empty for a part written without a name
    // (AttachmentName) and for a part that is not written.
    std::string fileName;
    bool written = false;
    bool searched = false;
};

struct PartEnd {
    // Valid until the next Feed or Finish.
    const MimePart* part = nullptr;
    // False when its data ended before its boundary: an outer boundary, the next message of a mailbox or
    // the input's end came first. The caller then gives the no-end-line notice.
    bool complete = true;
    // Whether the line end of its last line is data: only at the input's end (and there not when that
    // line is the empty one that ends a mailbox's message). Before a boundary or a mailbox's next message
    // it belongs to what follows.
    bool lastLineEndIsData = false;
};

enum class MimeLineKind {
    Separator,      // a mailbox's "From " line: a message begins
    Header,         // a line of a message's or a part's header, the empty line that ends it included
    Preamble,       // before a multipart's first delimiter
    Boundary,       // a delimiter line: a part's header follows
    CloseBoundary,  // a close-delimiter line: the multipart ends
    Epilogue,       // after a close-delimiter
    Body,           // a line of a part's body
};

struct MimeLine {
    MimeLineKind kind = MimeLineKind::Header;
    // The line's bytes as the part has them (its line end included): the line as fed, or without one
    // ">" of a quoted "From " in a mailbox.
    std::string_view data;
    // Body: the part it belongs to; also set on the line that begins a part. Valid until the next Feed.
    const MimePart* part = nullptr;
    // The header of `part` ended with this line (or, when the line is the body's first, before it).
    bool begins = false;
    // A part ended before this line.
    std::optional<PartEnd> ended;
    // This line's text is to be searched for members: a searched part's body, a preamble, an epilogue.
    bool searched = false;
    // Set once per input, on the first line of an entity nested deeper than kMaxDepth.
    bool deepNesting = false;
};

class MimeParser {
public:
    static constexpr std::size_t kMaxDepth = 32;
    static constexpr std::size_t kMaxBoundary = 256;

    // `kind` is Message or Mailbox (a Plain input needs no parser).
    explicit MimeParser(InputKind kind);

    MimeLine Feed(std::string_view line);

    // The input's end: the part still open, if any, ends (cut short when a multipart around it was not
    // closed).
    std::optional<PartEnd> Finish();

    // Whether the lines that come are body lines of Current() (those that begin with a stop aside).
    bool InBody() const { return m_phase == Phase::Body; }
    const MimePart* Current() const { return m_partOpen ? &m_part : nullptr; }
    // The line prefixes that only Feed may judge while InBody(); empty when no line ends the body.
    const LineStops& BodyStops() const { return m_stops; }
    // The caller handed `run`, body lines of Current() none of which begins with one of BodyStops()
    // (the last may be a line's first piece), to the part's decoder itself.
    void BodyRunPassed(std::string_view run);

private:
    enum class Phase { Header, Preamble, Body, Epilogue };
    struct Level {
        std::string boundary;
        bool digest = false;
        std::size_t depth = 0;  // of the multipart itself; its parts are one deeper
    };

    MimeLine Classify(std::string_view line, std::string_view content);
    // A delimiter or close-delimiter of an open multipart: its level and whether it closes.
    std::optional<std::pair<std::size_t, bool>> MatchBoundary(std::string_view content) const;
    void EndPart(MimeLine& line, bool complete, bool lastLineEndIsData);
    void BeginMessage();
    void EndHeader(MimeLine& line);
    void BeginPart(MimeLine& line, const ContentHeader& header, bool asText);
    void EnterBody();
    std::string_view BodyData(std::string_view line) const;

    bool m_mailbox;
    Phase m_phase = Phase::Header;
    std::vector<Level> m_levels;
    std::size_t m_depth = 0;
    std::string_view m_defaultType = "text/plain";
    HeaderCollector m_header;
    MimePart m_part;
    bool m_partOpen = false;
    MimePart m_ended;
    std::size_t m_partNumber = 0;
    std::size_t m_message = 0;
    bool m_deepReported = false;
    // The line fed last had no LF: the next piece continues it, as a line of this kind.
    bool m_midLine = false;
    MimeLineKind m_midLineKind = MimeLineKind::Header;
    bool m_midLineSearched = false;
    // The last whole line was empty; nothing has been fed yet.
    bool m_lastBlank = false;
    bool m_atStart = true;
    LineStops m_stops;
};

}  // namespace quenbrix
