/*
 * Turns the lines and data of yEnc members into file bytes and judges the result. Begin clears the
 * file's totals, while Resume keeps them, and both hand the `=ybegin` line to StartPart, which
 * resets what belongs to one part. Read then decodes until a keyword line stops it, and at `=yend`
 * EndPart folds the part's byte count and CRC into the file's. Those totals decide whether
 * ContinuesWith takes a following part and what Damage reports, so both are meaningful only after
 * EndPart has run.
 */
#include "formats/yenc/yenc_member_reader.h"

#include "formats/uu/uu_line_rules.h"
#include "simd/byte_scan.h"
#include "simd/crc32.h"

namespace quenbrix {

namespace {

std::string_view WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string_view YencMemberReader::NameOf(std::string_view line) {
    // News software and editors leave blanks at a line's end; a file name does not end in them.
    return WithoutTrailingBlanks(ParseYencBegin(line).name.value_or(std::string_view()));
}

void YencMemberReader::Begin(std::string_view line) {
    m_fileBytes = 0;
    m_fileCrc = 0;
    m_firstOffset = 0;
    m_sizeFailed = false;
    m_crcFailed = false;
    m_awaitsParts = false;
    StartPart(line);
}

void YencMemberReader::StartPart(std::string_view line) {
    m_begin = ParseYencBegin(line);
    m_name = NameOf(line);
    m_begin.name.reset();  // it pointed into the line
    m_part = YencPart();
    m_hasPart = false;
    m_state = YencState::kLineStart;
    m_partBytes = 0;
    m_partCrc = 0;
    m_endSeen = false;
}

// The file's totals and failure flags stay, so a check that failed in an earlier part still counts
// at the end.
void YencMemberReader::Resume(std::string_view line) {
    m_awaitsParts = false;
    StartPart(line);
}

std::string YencMemberReader::FileName(std::string_view line, bool longNames) const {
    return FileNameFor(NameOf(line), longNames);
}

void YencMemberReader::TakeKeywordLine(TFileBuffer& input) {
    RawLine line = input.ReadRawLine();
    m_keyword.assign("=");
    // Copied before the loop reads on, since the view points into the input's buffer, which a
    // further read may refill. One byte less than the limit is taken because the "=" is already
    // there.
    m_keyword.append(line.bytes.substr(0, kMaxLineLength - 1));
    while (line.continues) {
        line = input.ReadRawLine();
    }
}

ReadStop YencMemberReader::Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) {
    for (;;) {
        // Everything about the member's progress is held in fields, so the next call goes on in
        // the middle of the data.
        if (m_steps.Due(input, until)) {
            return ReadStop::Progress;
        }
        const std::string_view block = input.Peek();
        if (block.empty()) {
            return ReadStop::InputEnd;
        }
        // Decoded yEnc is never longer than its source, as an escape turns two bytes into one, so
        // the block's size is room enough.
        char* const out = m_room.In(output, block.size());
        const YencBlockResult result = DecodeYencBlock(m_state, block.data(), block.size(), out);
        if (output != nullptr) {
            // The CRC of bytes still in the cache, a block at a time.
            m_partCrc = Crc32(m_partCrc, out, result.written);
            output->Wrote(result.written);
        }
        m_partBytes += result.written;
        input.Skip(result.consumed);
        if (!result.ended) {
            continue;
        }
        TakeKeywordLine(input);
        switch (KeywordOf(m_keyword)) {
            case YencKeyword::kEnd:
                EndPart(m_keyword);
                return ReadStop::MemberEnd;
            case YencKeyword::kBegin:
                return NewMember(m_keyword, MemberKind::Yenc);
            case YencKeyword::kPart:
                // Only before the data: a `=ypart` behind some of it cannot move what is written.
                if (!m_hasPart && m_partBytes == 0) {
                    m_part = ParseYencPart(m_keyword);
                    m_hasPart = true;
                    const YencPlacement placement = PlaceYencPart(m_begin, &m_part);
                    // Only the file's first part sets the offset; in a resumed part m_fileBytes is
                    // already above zero.
                    if (m_fileBytes == 0 && placement.problem == YencPlacement::Problem::kNone) {
                        m_firstOffset = placement.offset;
                    }
                }
                break;
            case YencKeyword::kOther:
            case YencKeyword::kNone:
                break;
        }
    }
}

bool YencMemberReader::FileWhole() const {
    return m_begin.size.Valid() && m_firstOffset == 0 && m_fileBytes == m_begin.size.value;
}

void YencMemberReader::EndPart(std::string_view line) {
    m_endSeen = true;
    const YencEnd end = ParseYencEnd(line);
    const YencPlacement placement = PlaceYencPart(m_begin, m_hasPart ? &m_part : nullptr);
    // Must come before m_fileBytes grows: zero there means that no earlier part has a CRC to
    // combine with.
    m_fileCrc = m_fileBytes == 0 ? m_partCrc : Crc32Combine(m_fileCrc, m_partCrc, m_partBytes);
    m_fileBytes += m_partBytes;
    // A member without `=ypart` is the whole file; a part is checked against crc32= once the file is.
    std::optional<std::uint32_t> fileCrc;
    if (!m_hasPart) {
        fileCrc = m_partCrc;
    } else if (FileWhole()) {
        fileCrc = m_fileCrc;
    }
    const YencVerdict verdict = CheckYencEnd(end, placement, m_partBytes, m_partCrc, fileCrc);
    m_sizeFailed = m_sizeFailed || verdict.size == YencCheck::kFailed;
    m_crcFailed = m_crcFailed || verdict.crc == YencCheck::kFailed;
    // With size=100000, a first part 1 to 60000 that decodes to 60000 bytes leaves the file
    // waiting. If it decodes to 59999 the sum no longer matches, and no later part is joined on.
    m_awaitsParts = m_hasPart && placement.problem == YencPlacement::Problem::kNone && m_firstOffset == 0 &&
                    m_fileBytes == placement.offset + placement.length && m_fileBytes < m_begin.size.value;
}

bool YencMemberReader::ContinuesWith(std::string_view line, MemberKind kind, TFileBuffer& input) {
    if (kind != MemberKind::Yenc || !m_awaitsParts) {
        return false;
    }
    YencBegin begin = ParseYencBegin(line);
    if (NameOf(line) != m_name || !begin.size.Valid() || begin.size.value != m_begin.size.value) {
        return false;
    }
    // The part's place is on the line after its `=ybegin`, still unread.
    const std::string_view rest = input.Peek();
    // The line is only looked at, not consumed, so Read still meets the `=ypart` after Resume.
    const std::string_view next = rest.substr(0, FindLineEnd(rest.data(), rest.size()));
    if (KeywordOf(next) != YencKeyword::kPart) {
        return false;
    }
    const YencPart part = ParseYencPart(next);
    const YencPlacement placement = PlaceYencPart(begin, &part);
    // After 60000 bytes only begin=60001, offset 60000, fits.
    return placement.problem == YencPlacement::Problem::kNone && placement.offset == m_fileBytes;
}

std::optional<std::string> YencMemberReader::Damage(std::string_view name) const {
    // Parts that left the file short of its size: a part missing, or one that came out of order.
    const bool shortFile = m_endSeen && m_begin.size.Valid() && !FileWhole();
    if (m_sizeFailed || shortFile) {
        return "Member " + std::string(name) + " failed its size check; it is damaged.";
    }
    if (m_crcFailed) {
        return "Member " + std::string(name) + " failed its CRC check; it is damaged.";
    }
    return std::nullopt;
}

}  // namespace quenbrix
