// A mail message or a mailbox read through its MIME structure (MimeParser), from a TFileBuffer's raw
// view: the parts that become files are decoded into them (base64, quoted-printable, or copied), and
// everything that is text (the messages' own text, preambles and epilogues, parts read as text, and
// x-uuencode parts) is decoded and handed out, a stretch at a time, for the caller to read as it reads a
// plain input: the members in it (uuencoded, base64, yEnc, XX) are the caller's.
//
// How the caller drives it:
//   for (;;) switch (reader.Read(input, until)) {
//       case MailStop::Progress: show progress, then go on;
//       case MailStop::Text: read the stretch through ReadText until it gives 0 with TextOver();
//       case MailStop::End: the input is used up and every part has ended.
//   }
// The parts to be written reach the caller through MailParts: each one's file is asked for when its
// header is over, and told of when its data ends. A stretch of text is one run of lines that the parser
// marks as searched: the body of one text part, or one preamble or epilogue; each stretch ends with a
// line end (one is added where its last line has none), so that its last line stays a line of its own.
//
// Runs of body lines are decoded a block at a time, not line by line; only lines that begin with one of
// the parser's stops go through the parser on their own. Memory: the parser's bounds, the decoders'
// state, and no more than a block for a part that is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/base64/base64_stream.h"
#include "formats/block_steps.h"
#include "formats/mime/mime_parser.h"
#include "formats/mime/transfer_decoding.h"
#include "io/file_buffer.h"

namespace quenbrix {

// What the mail reader asks of its caller about the parts written as files.
class MailParts {
public:
    virtual ~MailParts() = default;
    // The header of `part` (MimePart::written) is over: the open file its bytes go to, or null to pass
    // them over.
    virtual TFileBuffer* BeginPart(const MimePart& part) = 0;
    // The part's data ended, every byte of it written; `complete` is false when it ended before its
    // boundary (an outer boundary, the next message, or the input's end came first).
    virtual void EndPart(const MimePart& part, bool complete) = 0;
    // Entities nested too deeply to be read as such were read as text (once per input).
    virtual void NestedTooDeeply() = 0;
};

enum class MailStop {
    // The input's position passed the one asked for.
    Progress,
    // A stretch of text begins: ReadText hands it out.
    Text,
    // The input is used up.
    End,
};

class MailReader {
public:
    // The least room ReadText is given: enough for whatever a decoder holds, and a line end.
    static constexpr std::size_t kMinTextRoom = BlockSize;

    // `kind` is InputKind::Message or InputKind::Mailbox.
    MailReader(InputKind kind, MailParts& parts);

    // Reads on from the input's position through what is not text: headers, boundaries, the parts
    // written as files. Comes back at the next stretch of text, at the input's end, or once the
    // position (BufFilePos + BufPos) has passed `until` (before the next line or block is read).
    MailStop Read(TFileBuffer& input, std::int64_t until);

    // After MailStop::Text: the next bytes of the stretch's text, at most `room` (at least kMinTextRoom)
    // of them at `out`; 0 at the stretch's end (TextOver), after which Read goes on. Comes back early,
    // perhaps with nothing, once the position has passed `until`.
    std::size_t ReadText(TFileBuffer& input, char* out, std::size_t room, std::int64_t until);
    bool TextOver() const { return m_textOver; }

private:
    // How the current part's data (or the text being handed out) is decoded: Raw is text as it stands;
    // Copy holds back a line end before a boundary, as a written part's data must.
    enum class Codec { Raw, Copy, Quoted, Base64 };

    // Where decoded bytes go: the part's file, the text being handed out, or nowhere (both null).
    struct Sink {
        TFileBuffer* file = nullptr;
        char* text = nullptr;
        std::size_t room = 0;  // for text: the bytes at `text`
        std::size_t used = 0;  // for text: the bytes written there
    };

    // Feeds the next line to the parser (m_line); false at the input's end.
    bool NextLine(TFileBuffer& input);
    // What a line means beyond its data: a part's end, a part's beginning, the nesting notice.
    void Events(MimeLine& line, Sink* text);
    void BeginPartOf(const MimePart& part);
    // The part's decoder writes what it holds; the part's file is told of, for a written part.
    void EndPartOf(const PartEnd& end, Sink* text);
    Codec CodecFor(const Sink& sink) const;
    // Decodes `data` of the current part (or raw text) into `sink`; returns the bytes of `data` used,
    // fewer when the text's room runs short, or when `stops` stops the base64 stream.
    std::size_t Decode(std::string_view data, Sink& sink, const LineStops* stops);
    // Room the current decoder needs for its Finish, and a line end after it.
    std::size_t Reserve() const;
    char* Room(Sink& sink, std::size_t count);
    void Wrote(Sink& sink, std::size_t count);
    // Body lines handed to the decoder a block at a time, up to the next line that begins with a stop;
    // the bytes used (0: the parser must see the next line).
    std::size_t Bulk(TFileBuffer& input, Sink& sink);
    // Whether the parser is in the body of the current part and the input at a line's start.
    bool CanBulk() const;
    // A line of the stretch of text now handed out, that is neither its end nor more than text.
    static bool ContinuesText(const MimeLine& line);
    void EndText(Sink& sink);

    MimeParser m_parser;
    MailParts& m_parts;
    // The line the parser judged last, not yet dealt with; its views point into the input and the
    // parser and are valid until the next read or Feed.
    std::optional<MimeLine> m_line;
    // Bytes of m_line's data already decoded.
    std::size_t m_lineUsed = 0;
    // The next byte of the input starts a line.
    bool m_atLineStart = true;
    bool m_inputEnded = false;

    // The part whose data is being decoded: how, and where its bytes go.
    Codec m_codec = Codec::Raw;
    bool m_partWritten = false;
    TFileBuffer* m_file = nullptr;
    Base64Stream m_base64;
    QuotedPrintableStream m_quoted;
    CopyStream m_copy;
    // The stretch of text: whether it decodes the current part's data (not a preamble or epilogue),
    // whether it is over, and whether the last byte handed out ended a line.
    bool m_textDecoded = false;
    bool m_textOver = true;
    bool m_textAtLineEnd = true;
    OutputRoom m_room;
    ProgressStops m_steps;
};

}  // namespace quenbrix
