/*
 * Drives a MIME parser over the input and sends the body bytes it marks out through the current
 * part's decoder, into a file or the caller's buffer. Read and ReadText take turns on the same
 * state: Read handles the ends and beginnings of parts and stops at a searched line, which it
 * leaves in m_line for ReadText to hand out first; ReadText in turn leaves the line that ends the
 * stretch for Read. Both try Bulk where CanBulk allows it and fall back to NextLine, and
 * m_atLineStart tells when a block may be taken.
 */
#include "formats/mime/mail_reader.h"

#include <algorithm>
#include <cstring>

namespace quenbrix {

MailReader::MailReader(InputKind kind, MailParts& parts)
    : m_parser(kind), m_parts(parts), m_base64(Base64Mode::IgnoreOthers) {}

bool MailReader::NextLine(TFileBuffer& input) {
    const RawLine raw = input.ReadRawLine();
    if (raw.bytes.empty() && raw.end.empty() && !raw.continues) {
        return false;
    }
    // The line end stands right behind the line's bytes in the input's buffer, even where a CR LF
    // straddles two blocks.
    m_line = m_parser.Feed(std::string_view(raw.bytes.data(), raw.bytes.size() + raw.end.size()));
    m_lineUsed = 0;
    // After a piece of a line, or an end without LF, this is false, and CanBulk refuses until a
    // line ending in LF has been read.
    m_atLineStart = !raw.continues && !raw.end.empty() && raw.end.back() == '\n';
    return true;
}

bool MailReader::CanBulk() const {
    // A line still waiting in m_line comes before the input's next bytes, so a block taken now
    // would overtake it.
    return !m_line && m_atLineStart && m_parser.InBody() && m_parser.Current() != nullptr;
}

bool MailReader::ContinuesText(const MimeLine& line) {
    return line.searched && !line.ended && !line.begins && !line.deepNesting;
}

MailReader::Codec MailReader::CodecFor(const Sink& sink) const {
    // A preamble or an epilogue is text as it stands, whatever part came before it.
    return sink.text != nullptr && !m_textDecoded ? Codec::Raw : m_codec;
}

char* MailReader::Room(Sink& sink, std::size_t count) {
    if (sink.text != nullptr) {
        // `count` is not checked here: Decode has already cut its input to fit, and ReadText
        // returns when less than Reserve() is free.
        return sink.text + sink.used;
    }
    return m_room.In(sink.file, count);
}

void MailReader::Wrote(Sink& sink, std::size_t count) {
    if (sink.text != nullptr) {
        sink.used += count;
        if (count > 0) {
            const char last = sink.text[sink.used - 1];
            m_textAtLineEnd = last == '\n' || last == '\r';
        }
    } else if (sink.file != nullptr) {
        sink.file->Wrote(count);
    }
}

std::size_t MailReader::Reserve() const {
    switch (m_codec) {
        case Codec::Base64:
            return m_base64.MaxOutput(0) + 1;
        case Codec::Quoted:
            return m_quoted.MaxOutput(0) + 1;
        case Codec::Copy:
            return m_copy.MaxOutput(0) + 1;
        case Codec::Raw:
            break;
    }
    return 1;
}

std::size_t MailReader::Decode(std::string_view data, Sink& sink, const LineStops* stops) {
    const Codec codec = CodecFor(sink);
    auto maxOutput = [&](std::size_t size) {
        switch (codec) {
            case Codec::Base64:
                return m_base64.MaxOutput(size);
            case Codec::Quoted:
                return m_quoted.MaxOutput(size);
            case Codec::Copy:
                return m_copy.MaxOutput(size);
            case Codec::Raw:
                break;
        }
        return size;
    };
    std::size_t take = data.size();
    if (sink.text != nullptr) {
        // Text goes into the room it was given, which must keep what the decoder's Finish and a line
        // end need.
        const std::size_t reserve = Reserve();
        const std::size_t room = sink.room - sink.used;
        const std::size_t avail = room > reserve ? room - reserve : 0;
        while (take > 0 && maxOutput(take) > avail) {
            // Cuts the input by the excess until its worst-case output fits. For raw text with 100
            // bytes free and 1 reserved, 150 bytes become 99; the min keeps `take` from going
            // below zero.
            take -= std::min(take, maxOutput(take) - avail);
        }
    }
    if (take == 0 && !data.empty()) {
        return 0;
    }
    data = data.substr(0, take);
    char* const out = Room(sink, maxOutput(take));
    switch (codec) {
        case Codec::Base64: {
            const Base64Stream::Result result = m_base64.Decode(data, out, stops);
            Wrote(sink, result.written);
            return result.consumed;
        }
        case Codec::Quoted:
            Wrote(sink, m_quoted.Decode(data, out));
            return take;
        case Codec::Copy:
            Wrote(sink, m_copy.Decode(data, out));
            return take;
        case Codec::Raw:
            if (take > 0) {
                std::memcpy(out, data.data(), take);
            }
            Wrote(sink, take);
            return take;
    }
    return take;
}

std::size_t MailReader::Bulk(TFileBuffer& input, Sink& sink) {
    const std::string_view block = input.Peek();
    if (block.empty()) {
        return 0;
    }
    const LineStops& stops = m_parser.BodyStops();
    std::size_t used = 0;
    if (CodecFor(sink) == Codec::Base64) {
        // The stream finds the stops on its own.
        used = Decode(block, sink, stops.Empty() ? nullptr : &stops);
    } else {
        used =
            Decode(block.substr(0, stops.Empty() ? block.size() : stops.FindIn(block, true)), sink, nullptr);
    }
    // Nothing was taken, for instance because the next line begins with a stop or the room is
    // short; the callers then go through NextLine, which moves the input on.
    if (used == 0) {
        return 0;
    }
    m_parser.BodyRunPassed(block.substr(0, used));
    input.Skip(used);
    m_atLineStart = block[used - 1] == '\n';
    return used;
}

void MailReader::BeginPartOf(const MimePart& part) {
    m_partWritten = part.written;
    switch (part.encoding) {
        case TransferEncoding::Base64:
            m_codec = Codec::Base64;
            break;
        case TransferEncoding::QuotedPrintable:
            m_codec = Codec::Quoted;
            break;
        case TransferEncoding::Identity:
        case TransferEncoding::Uuencode:
            m_codec = part.written ? Codec::Copy : Codec::Raw;
            break;
    }
    // All three start afresh, since the last part may have left state in them.
    m_base64.Reset();
    m_quoted = QuotedPrintableStream();
    m_copy = CopyStream();
    m_file = part.written ? m_parts.BeginPart(part) : nullptr;
}

void MailReader::EndPartOf(const PartEnd& end, Sink* text) {
    Sink nowhere;
    Sink file{m_file};
    // Finish needs somewhere to write in each case: the file, the text when this stretch decodes
    // the part, or else the scratch room, where the bytes are dropped. A written part whose file
    // is null ends up there as well.
    Sink& sink = m_partWritten ? file : (text != nullptr && m_textDecoded ? *text : nowhere);
    char* out = nullptr;
    switch (m_codec) {
        case Codec::Base64:
            out = Room(sink, m_base64.MaxOutput(0));
            Wrote(sink, m_base64.Finish(out));
            break;
        case Codec::Quoted:
            out = Room(sink, m_quoted.MaxOutput(0));
            Wrote(sink, m_quoted.Finish(end.lastLineEndIsData, out));
            break;
        case Codec::Copy:
            out = Room(sink, m_copy.MaxOutput(0));
            Wrote(sink, m_copy.Finish(end.lastLineEndIsData, out));
            break;
        case Codec::Raw:
            break;
    }
    if (m_partWritten) {
        m_parts.EndPart(*end.part, end.complete);
    }
    m_partWritten = false;
    m_file = nullptr;
    m_codec = Codec::Raw;
}

void MailReader::Events(MimeLine& line, Sink* text) {
    // One line can end a part and begin the next, so the end comes first, while m_codec and m_file
    // still belong to the old part. Each mark is cleared once handled, because the line may stay
    // in m_line, and ReadText takes a fresh line with marks left as the stretch's end.
    if (line.ended) {
        EndPartOf(*line.ended, text);
        line.ended.reset();
    }
    if (line.deepNesting) {
        m_parts.NestedTooDeeply();
        line.deepNesting = false;
    }
    if (line.begins) {
        BeginPartOf(*line.part);
        line.begins = false;
    }
}

MailStop MailReader::Read(TFileBuffer& input, std::int64_t until) {
    for (;;) {
        if (!m_line) {
            if (m_inputEnded) {
                return MailStop::End;
            }
            // Asked while no line is pending, so a progress stop does not fall between a line and
            // its handling.
            if (m_steps.Due(input, until)) {
                return MailStop::Progress;
            }
            if (m_partWritten && CanBulk()) {
                Sink file{m_file};
                if (Bulk(input, file) > 0) {
                    continue;
                }
            }
            if (!NextLine(input)) {
                m_inputEnded = true;
                if (const std::optional<PartEnd> end = m_parser.Finish()) {
                    EndPartOf(*end, nullptr);
                }
                return MailStop::End;
            }
        }
        MimeLine& line = *m_line;
        Events(line, nullptr);
        if (line.searched) {
            // A preamble's or an epilogue's lines are text as they stand; a part's body is its data.
            m_textDecoded = line.kind == MimeLineKind::Body;
            m_textOver = false;
            m_textAtLineEnd = true;
            return MailStop::Text;
        }
        if (line.kind == MimeLineKind::Body && m_partWritten) {
            Sink file{m_file};
            Decode(line.data, file, nullptr);
        }
        m_line.reset();
    }
}

void MailReader::EndText(Sink& sink) {
    if (!m_textAtLineEnd) {
        // Reserve() counts one byte more than the decoder needs, and this line end goes there.
        sink.text[sink.used++] = '\n';
        m_textAtLineEnd = true;
    }
    m_textOver = true;
}

std::size_t MailReader::ReadText(TFileBuffer& input, char* out, std::size_t room, std::int64_t until) {
    Sink sink{nullptr, out, room, 0};
    for (;;) {
        if (m_textOver) {
            return sink.used;
        }
        // The stretch's end, and the decoder's Finish at a part's end, must always find room.
        if (sink.room - sink.used < Reserve()) {
            return sink.used;
        }
        if (m_line) {
            MimeLine& line = *m_line;
            if (m_lineUsed == 0 && !ContinuesText(line)) {
                // The stretch ends before this line; the end of the text's part still writes into it.
                if (line.ended && m_textDecoded && !m_partWritten) {
                    // The mark is cleared below so that Read, which gets this line next, does not
                    // end the part twice; a beginning on the same line is left for Read.
                    EndPartOf(*line.ended, &sink);
                    line.ended.reset();
                }
                EndText(sink);
                return sink.used;
            }
            // Decoding may stop inside the line when the room runs out; m_lineUsed lets the next
            // call go on from there, and the test above does not judge a line again once some of
            // it is used.
            m_lineUsed += Decode(line.data.substr(m_lineUsed), sink, nullptr);
            if (m_lineUsed < line.data.size()) {
                return sink.used;  // the room is used up
            }
            m_line.reset();
            continue;
        }
        if (m_steps.Due(input, until)) {
            // Zero bytes here do not mean the end of the stretch; TextOver() tells the two apart.
            return sink.used;
        }
        if (m_textDecoded && !m_partWritten && CanBulk() && Bulk(input, sink) > 0) {
            continue;
        }
        if (!NextLine(input)) {
            // The part's last bytes go out before the closing line end. Read returns End from now
            // on, as m_line is empty.
            m_inputEnded = true;
            if (const std::optional<PartEnd> end = m_parser.Finish()) {
                EndPartOf(*end, &sink);
            }
            EndText(sink);
            return sink.used;
        }
    }
}

}  // namespace quenbrix
