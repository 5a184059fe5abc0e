/*
 * Runs the input through a base64 stream block by block and examines the lines it stops at, which
 * either end the member or go back in as data. Begin must come first, since it clears held values
 * and the damage count. After input end or a new member's line, an open group is still held until
 * End writes it.
 */
#include "formats/base64/base64_member_reader.h"

#include "formats/base64/base64_line_rules.h"

namespace quenbrix {

Base64MemberReader::Base64MemberReader() : m_stream(Base64Mode::PassOverLines) {
    // A prefix cut short by the block's end matches too: a block ending in "be" at a line start
    // stops the stream.
    for (const std::string_view prefix : {"====", "begin", "=ybegin", " ", "\t"}) {
        m_stops.Add(prefix);
    }
}

void Base64MemberReader::Begin(std::string_view /*line*/) {
    m_stream.Reset();
}

Base64Stream::Result Base64MemberReader::Decode(std::string_view bytes, TFileBuffer* output,
                                                const LineStops* stops) {
    // Measured before decoding, because the stream takes the same bound at its start as the limit
    // for its writes.
    const std::size_t room = m_stream.MaxOutput(bytes.size());
    const Base64Stream::Result result = m_stream.Decode(bytes, m_room.In(output, room), stops);
    if (output != nullptr) {
        output->Wrote(result.written);
    }
    return result;
}

void Base64MemberReader::Finish(TFileBuffer* output) {
    const std::size_t room = m_stream.MaxOutput(0);
    // The stream resets here but keeps its count of passed-over lines, so Damage still works
    // afterwards.
    const std::size_t written = m_stream.Finish(m_room.In(output, room));
    if (output != nullptr) {
        output->Wrote(written);
    }
}

ReadStop Base64MemberReader::Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) {
    for (;;) {
        if (m_steps.Due(input, until)) {
            return ReadStop::Progress;
        }
        const std::string_view block = input.Peek();
        if (block.empty()) {
            return ReadStop::InputEnd;
        }
        const Base64Stream::Result result = Decode(block, output, &m_stops);
        // Must precede ReadRawLine, which would otherwise start before the stopped line.
        input.Skip(result.consumed);
        if (!result.stopped) {
            continue;
        }
        // A line the stream stopped at: a marker as the line rules see it (its first 255 bytes), or data
        // that the stream takes alone, without stopping at it again.
        const RawLine line = input.ReadRawLine();
        const std::string_view text = line.bytes.substr(0, kMaxLineLength);
        if (!line.continues && IsBase64End(text)) {
            Finish(output);
            return ReadStop::MemberEnd;
        }
        if (const MemberKind kind = BeginMarker(text); kind != MemberKind::None) {
            return NewMember(text, kind);
        }
        // The line has already left the input, so stopping again would lose it.
        Decode(line.bytes, output, nullptr);
        Decode(line.end, output, nullptr);
    }
}

std::optional<std::string> Base64MemberReader::Damage(std::string_view name) const {
    if (m_stream.PassedOverLines() == 0) {
        return std::nullopt;
    }
    return "Member " + std::string(name) + ": " + std::to_string(m_stream.PassedOverLines()) +
           " lines that are not base64 were passed over; it may be damaged.";
}

}  // namespace quenbrix
