/*
 * Decides whether an input is a mailbox, a MIME message or plain, and splits it line by line into
 * headers, boundaries and part bodies. Feed classifies a line from the current phase, the stack of
 * open multiparts in m_levels and whether the line before was empty. At a header's end, EndHeader
 * opens a multipart, descends into an enclosed message or begins a part. Body bytes may also
 * bypass Feed, and BodyRunPassed then brings the line state up to date. Finish comes last and ends
 * the part still open.
 */
#include "formats/mime/mime_parser.h"

#include <algorithm>
#include <array>
#include <utility>

#include "formats/mime/mime_text.h"

namespace quenbrix {

namespace {

// The prefix must be lower case already, as only the text is folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (mime_text::Lower(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool AllBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), mime_text::IsBlank);
}

// A line without its line end (LF, and a CR before it).
std::string_view Content(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
    }
    return line;
}

// The field a header line names, when it is one of those that make an input MIME.
bool IsMimeEvidence(std::string_view line) {
    if (!IsFieldLine(line)) {
        return false;
    }
    for (const std::string_view name : {"mime-version", "content-type"}) {
        if (StartsWithNoCase(line, name)) {
            const std::string_view rest = line.substr(name.size());
            // Only blanks may stand between the name and the colon: "Content-Type : x" counts,
            // while "Content-Type-X: y" has "-X" there and does not.
            const std::size_t colon = rest.find(':');
            if (colon != std::string_view::npos && AllBlanks(rest.substr(0, colon))) {
                return true;
            }
        }
    }
    return false;
}

// The message/* subtypes that hold a whole message.
bool IsMessageType(std::string_view subtype) {
    return subtype == "rfc822" || subtype == "global" || subtype == "news";
}

struct TypeExtension {
    std::string_view type;
    std::string_view extension;
};

// The common types of attachments; anything else is ".bin".
constexpr std::array<TypeExtension, 44> kExtensions = {{
    {"application/gzip", ".gz"},
    {"application/json", ".json"},
    {"application/msword", ".doc"},
    {"application/pdf", ".pdf"},
    {"application/pgp-encrypted", ".pgp"},
    {"application/pgp-keys", ".asc"},
    {"application/pgp-signature", ".asc"},
    {"application/pkcs7-mime", ".p7m"},
    {"application/pkcs7-signature", ".p7s"},
    {"application/postscript", ".ps"},
    {"application/rtf", ".rtf"},
    {"application/vnd.ms-excel", ".xls"},
    {"application/vnd.ms-powerpoint", ".ppt"},
    {"application/vnd.oasis.opendocument.spreadsheet", ".ods"},
    {"application/vnd.oasis.opendocument.text", ".odt"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", ".pptx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
    {"application/x-7z-compressed", ".7z"},
    {"application/x-bzip2", ".bz2"},
    {"application/x-gzip", ".gz"},
    {"application/x-rar-compressed", ".rar"},
    {"application/x-tar", ".tar"},
    {"application/xml", ".xml"},
    {"application/zip", ".zip"},
    {"audio/mpeg", ".mp3"},
    {"audio/ogg", ".ogg"},
    {"audio/wav", ".wav"},
    {"audio/x-wav", ".wav"},
    {"image/bmp", ".bmp"},
    {"image/gif", ".gif"},
    {"image/jpeg", ".jpg"},
    {"image/png", ".png"},
    {"image/svg+xml", ".svg"},
    {"image/tiff", ".tif"},
    {"image/webp", ".webp"},
    {"message/rfc822", ".eml"},
    {"text/calendar", ".ics"},
    {"text/csv", ".csv"},
    {"text/html", ".html"},
    {"text/plain", ".txt"},
    {"text/vcard", ".vcf"},
    {"video/mp4", ".mp4"},
    {"video/mpeg", ".mpg"},
}};

}  // namespace

namespace {

// Whether the header block at the start of `text` (after a "From " line, which `mailbox` is set for)
// has a MIME field.
bool HeaderHasMimeField(std::string_view text, bool& mailbox) {
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Content(text.substr(0, end == std::string_view::npos ? end : end + 1));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (first && line.substr(0, 5) == "From ") {
            mailbox = true;
        } else if (line.empty() || (!IsContinuationLine(line) && !IsFieldLine(line))) {
            return false;
        } else if (IsMimeEvidence(line)) {
            return true;
        }
        first = false;
    }
    return false;
}

}  // namespace

InputKind ClassifyInput(std::string_view start) {
    bool mailbox = false;
    if (HeaderHasMimeField(start, mailbox)) {
        return mailbox ? InputKind::Mailbox : InputKind::Message;
    }
    if (!mailbox) {
        return InputKind::Plain;
    }
    // A mailbox whose first messages are plain may hold MIME messages later; every attachment of
    // those is wanted. The messages that begin in the leading block decide.
    for (std::size_t at = 0; (at = start.find("\nFrom ", at)) != std::string_view::npos; ++at) {
        const std::string_view before = start.substr(0, at);
        // The match starts at the LF that ends the previous line, so that line is empty when the
        // bytes before the match end in LF, or in LF and CR for CRLF input.
        const bool afterEmptyLine = before.ends_with("\n") || before.ends_with("\n\r");
        bool separator = false;
        if (afterEmptyLine && HeaderHasMimeField(start.substr(at + 1), separator)) {
            return InputKind::Mailbox;
        }
    }
    return InputKind::Plain;
}

// The type is compared exactly, so it must be lower case. Number 3 of type application/pdf gives
// part-3.pdf, and of an unlisted type part-3.bin.
std::string AttachmentName(std::string_view mediaType, std::size_t number) {
    std::string_view extension = ".bin";
    for (const TypeExtension& entry : kExtensions) {
        if (entry.type == mediaType) {
            extension = entry.extension;
        }
    }
    return "part-" + std::to_string(number) + std::string(extension);
}

MimeParser::MimeParser(InputKind kind) : m_mailbox(kind == InputKind::Mailbox) {}

MimeLine MimeParser::Feed(std::string_view line) {
    const bool whole = !line.empty() && line.back() == '\n';
    // The rest of a line that comes in pieces takes its kind from the first piece and is not
    // tested for boundaries or separators, even if it happens to start like one.
    if (m_midLine) {
        MimeLine out;
        out.kind = m_midLineKind;
        out.data = line;
        out.searched = m_midLineSearched;
        if (out.kind == MimeLineKind::Body) {
            out.part = &m_part;
        } else if (out.kind == MimeLineKind::Header) {
            m_header.AddPiece(Content(line));
        }
        m_midLine = !whole;
        m_lastBlank = false;
        return out;
    }
    const std::string_view content = Content(line);
    MimeLine out = Classify(line, content);
    m_midLine = !whole;
    m_midLineKind = out.kind;
    m_midLineSearched = out.searched;
    // Set only now, because Classify needs m_lastBlank and m_atStart as they were before this
    // line.
    m_lastBlank = whole && content.empty();
    m_atStart = false;
    return out;
}

MimeLine MimeParser::Classify(std::string_view line, std::string_view content) {
    MimeLine out;
    out.data = line;
    // Tested before everything else, so a separator also ends multiparts that were never closed.
    // The empty-line condition keeps a "From " inside a paragraph as text.
    if (m_mailbox && (m_atStart || m_lastBlank) && content.substr(0, 5) == "From ") {
        // Must come before BeginMessage, which empties m_levels: the part counts as complete only
        // if no multipart is still open.
        EndPart(out, m_levels.empty(), false);
        BeginMessage();
        out.kind = MimeLineKind::Separator;
        return out;
    }
    if (m_atStart) {
        BeginMessage();
    }
    if (!m_levels.empty() && content.substr(0, 2) == "--") {
        if (const auto match = MatchBoundary(content)) {
            const auto [level, closes] = *match;
            // Only the innermost multipart's boundary ends the part properly. If levels 0 and 1
            // are open and level 0 matches, 0 + 1 is not 2, and the part is reported as
            // incomplete.
            EndPart(out, level + 1 == m_levels.size(), false);
            const Level& multipart = m_levels[level];
            if (closes) {
                // Read before the resize, which destroys the level that multipart refers to.
                // Levels outside it stay open, so their boundaries are still found in the
                // epilogue.
                m_depth = multipart.depth;
                m_levels.resize(level);
                m_phase = Phase::Epilogue;
                out.kind = MimeLineKind::CloseBoundary;
            } else {
                m_depth = multipart.depth + 1;
                m_defaultType = multipart.digest ? "message/rfc822" : "text/plain";
                m_levels.resize(level + 1);
                m_header.Clear();
                m_phase = Phase::Header;
                out.kind = MimeLineKind::Boundary;
            }
            return out;
        }
    }
    for (;;) {
        switch (m_phase) {
            case Phase::Header:
                if (content.empty() || IsFieldLine(content) || IsContinuationLine(content)) {
                    out.kind = MimeLineKind::Header;
                    if (content.empty()) {
                        EndHeader(out);
                    } else {
                        m_header.AddLine(content);
                    }
                    return out;
                }
                // Neither a field nor the empty line: the header is over, and this is what follows it.
                EndHeader(out);
                // The same line is now judged by the new phase. An enclosed message leaves the
                // phase at Header, so the line ends that empty header as well, this time as
                // text/plain, and reaches Body.
                continue;
            case Phase::Preamble:
            case Phase::Epilogue:
                out.kind = m_phase == Phase::Preamble ? MimeLineKind::Preamble : MimeLineKind::Epilogue;
                out.data = BodyData(line);
                out.searched = true;
                return out;
            case Phase::Body:
                out.kind = MimeLineKind::Body;
                out.part = &m_part;
                out.data = BodyData(line);
                out.searched = m_part.searched;
                return out;
        }
    }
}

std::optional<std::pair<std::size_t, bool>> MimeParser::MatchBoundary(std::string_view content) const {
    // Innermost first, so that if two open multiparts share a boundary the inner one gets it. The
    // caller has already checked the leading "--".
    for (std::size_t level = m_levels.size(); level-- > 0;) {
        const std::string& boundary = m_levels[level].boundary;
        if (content.size() < 2 + boundary.size() || content.substr(2, boundary.size()) != boundary) {
            continue;
        }
        const std::string_view rest = content.substr(2 + boundary.size());
        // With the boundary abc, "--abc--" closes the multipart and "--abc" starts its next part,
        // blanks allowed after either; "--abcd" is neither, and the search goes on outward.
        if (rest.substr(0, 2) == "--" && AllBlanks(rest.substr(2))) {
            return std::pair(level, true);
        }
        if (AllBlanks(rest)) {
            return std::pair(level, false);
        }
    }
    return std::nullopt;
}

void MimeParser::EndPart(MimeLine& line, bool complete, bool lastLineEndIsData) {
    if (!m_partOpen) {
        return;
    }
    // Moved to m_ended so that the pointer in line.ended does not point into m_part, which the
    // next BeginPart overwrites. It holds until another part ends.
    m_ended = std::move(m_part);
    m_part = MimePart();
    m_partOpen = false;
    line.ended = PartEnd{&m_ended, complete, lastLineEndIsData};
}

void MimeParser::BeginMessage() {
    ++m_message;
    m_levels.clear();
    m_depth = 0;
    m_defaultType = "text/plain";
    m_header.Clear();
    m_phase = Phase::Header;
}

void MimeParser::EndHeader(MimeLine& line) {
    const ContentHeader header = ReadContentHeader(m_header, m_defaultType);
    m_header.Clear();
    // The digest default is for this header alone: the header of the message it encloses must
    // default to text/plain, or an empty one would be taken for yet another message.
    m_defaultType = "text/plain";
    const bool tooDeep = m_depth + 1 > kMaxDepth;
    auto readAsText = [&] {
        if (!m_deepReported) {
            m_deepReported = true;
            line.deepNesting = true;
        }
        BeginPart(line, header, true);
    };
    if (header.type == "multipart") {
        const bool usable =
            header.boundary && !header.boundary->empty() && header.boundary->size() <= kMaxBoundary;
        if (!usable) {
            BeginPart(line, header, true);
        } else if (tooDeep) {
            readAsText();
        } else {
            // The depth stored is the multipart's own; Classify places its parts one deeper and
            // returns to it when the multipart closes.
            m_levels.push_back({*header.boundary, header.subtype == "digest", m_depth});
            m_phase = Phase::Preamble;
        }
        return;
    }
    if (header.type == "message" && header.encoding == TransferEncoding::Identity &&
        IsMessageType(header.subtype)) {
        if (tooDeep) {
            readAsText();
        } else {
            // m_levels is left alone, so boundaries of the surrounding multiparts still end the
            // enclosed message.
            ++m_depth;
            m_phase = Phase::Header;
        }
        return;
    }
    BeginPart(line, header, false);
}

void MimeParser::BeginPart(MimeLine& line, const ContentHeader& header, bool asText) {
    m_part = MimePart();
    m_part.number = ++m_partNumber;
    m_part.message = m_message;
    m_part.depth = m_depth;
    m_part.mediaType = header.MediaType();
    m_part.encoding = header.encoding;
    m_part.disposition = header.disposition;
    m_part.headerName = header.fileName;
    // Comes before the file name test, so such a part is searched even when it has a name;
    // headerName still carries that name.
    if (asText || header.encoding == TransferEncoding::Uuencode) {
        m_part.searched = true;
    } else if (header.fileName) {
        m_part.written = true;
        m_part.fileName = *header.fileName;
    } else if (header.disposition == "attachment" ||
               (header.type != "text" && !(header.type == "message" && !IsMessageType(header.subtype)))) {
        // Among parts without a file name or attachment disposition, image/png is written, and so
        // is a message/rfc822 that gets this far; message/delivery-status holds no whole message
        // and is searched like text.
        m_part.written = true;  // the caller names it (AttachmentName)
    } else {
        m_part.searched = true;
    }
    m_partOpen = true;
    m_phase = Phase::Body;
    line.begins = true;
    line.part = &m_part;
    EnterBody();
}

// Lists the line beginnings that mean something inside this part: a possible boundary, a separator
// or a quoted "From ". The open multiparts cannot change while the part lasts, so building the
// list once per part is enough.
void MimeParser::EnterBody() {
    m_stops = LineStops();
    if (!m_levels.empty()) {
        m_stops.Add("--");
    }
    if (m_mailbox) {
        m_stops.Add("From ");
        m_stops.Add(">");
    }
}

std::string_view MimeParser::BodyData(std::string_view line) const {
    if (m_mailbox && !line.empty() && line.front() == '>') {
        // One ">" is taken off, so ">>From x" becomes ">From x"; a line like "> text" is no quoted
        // separator and stays whole.
        const std::size_t quotes = line.find_first_not_of('>');
        if (quotes != std::string_view::npos && line.substr(quotes, 5) == "From ") {
            return line.substr(1);
        }
    }
    return line;
}

// Accounts for body bytes that did not go through Feed, leaving the line state as if they had. The
// run may start and stop in the middle of a line.
void MimeParser::BodyRunPassed(std::string_view run) {
    if (run.empty()) {
        return;
    }
    m_atStart = false;
    if (run.back() != '\n') {
        m_midLine = true;
        m_midLineKind = MimeLineKind::Body;
        m_midLineSearched = m_part.searched;
        m_lastBlank = false;
        return;
    }
    // Whether the run's last line is empty: its content ends where its line end begins.
    std::size_t end = run.size() - 1;
    if (end > 0 && run[end - 1] == '\r') {
        --end;
    }
    const std::size_t previous = run.size() >= 2 ? run.rfind('\n', run.size() - 2) : std::string_view::npos;
    // For "ab\r\n\r\n" end is 4 and the LF before it is at 3, so the last line is empty. Without
    // an earlier LF the run is a single line, empty only if it does not continue one already
    // begun; m_midLine must therefore be cleared after this, not before.
    m_lastBlank = previous == std::string_view::npos ? !m_midLine && end == 0 : end == previous + 1;
    m_midLine = false;
}

std::optional<PartEnd> MimeParser::Finish() {
    MimeLine last;
    // A mailbox's last message ends with the empty line that would come before the next "From ".
    EndPart(last, m_levels.empty(), !(m_mailbox && m_lastBlank));
    // Refers to m_ended, so it is good only while the parser lives. EndPart sets nothing if no
    // part is open, as when the input stops inside a header.
    return last.ended;
}

}  // namespace quenbrix
