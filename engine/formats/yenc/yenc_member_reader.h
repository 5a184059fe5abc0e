// A yEnc member: the `=ybegin` line that begins it names the file (name=, the rest of the line), a
// `=ypart` line before the data places one part of a file split over several posts, the data is
// decoded a block of the input at a time straight into the output (DecodeYencBlock), and `=yend` ends
// the member with the size and the CRC-32s it is checked against. A `=ybegin` line before `=yend`
// begins another member; any other line that begins with "=y" is passed over.
//
// The parts of one file that follow each other in one input make one member: after a part's `=yend`,
// while the file still lacks bytes, the run keeps the file open (AwaitsParts), and a later `=ybegin` of
// the same name and size whose `=ypart` begins where the file's bytes end goes on into it
// (ContinuesWith). A part that does not (a part missing, parts out of order) begins a member of its
// own: the file is written from its start, part after part, never at an offset a line names.
//
// Checks: each part's decoded size against its `=ypart` range and its `=yend` size=, its CRC-32 against
// pcrc32= (crc32= for a member that is the whole file); once the file's last part is in, the whole
// file's CRC-32 against crc32=. A file that failed a check, or whose parts left it short of its size=,
// gets "Member NAME failed its size check; it is damaged." (or "... CRC check ..."); it is kept.
#pragma once

#include <cstdint>
#include <string>

#include "formats/block_steps.h"
#include "formats/member_reader.h"
#include "formats/yenc/yenc_decoders.h"
#include "formats/yenc/yenc_keywords.h"

namespace quenbrix {

class YencMemberReader final : public MemberReader {
public:
    void Begin(std::string_view line) override;
    // From name=, the rest of the `=ybegin` line without the blanks at its end: FileNameFor.
    std::string FileName(std::string_view line, bool longNames) const override;
    ReadStop Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) override;
    bool AwaitsParts() const override { return m_awaitsParts; }
    bool ContinuesWith(std::string_view line, MemberKind kind, TFileBuffer& input) override;
    void Resume(std::string_view line) override;
    std::optional<std::string> Damage(std::string_view name) const override;

    // The name a `=ybegin` line gives, as FileName takes it: empty when it gives none.
    static std::string_view NameOf(std::string_view line);

private:
    // A part begins with its `=ybegin` line.
    void StartPart(std::string_view line);
    // The `=yend` line of the part: its checks.
    void EndPart(std::string_view line);
    // The keyword line whose "y" the input's position is at, with the "=" before it, as ReadLine would
    // give it (at most 255 bytes, no line end); the rest of a longer line is consumed.
    void TakeKeywordLine(TFileBuffer& input);
    bool FileWhole() const;

    YencBegin m_begin;  // of the current part; its name is m_name
    std::string m_name;
    YencPart m_part;
    bool m_hasPart = false;
    YencState m_state = YencState::kLineStart;
    // The current part's decoded bytes and their CRC-32.
    std::uint64_t m_partBytes = 0;
    std::uint32_t m_partCrc = 0;
    bool m_endSeen = false;
    // The file's bytes written by the parts before the current one, and their CRC-32; the offset its
    // first part said it starts at (0 for a whole file or a first part).
    std::uint64_t m_fileBytes = 0;
    std::uint32_t m_fileCrc = 0;
    std::uint64_t m_firstOffset = 0;
    bool m_sizeFailed = false;
    bool m_crcFailed = false;
    bool m_awaitsParts = false;
    // The last keyword line read: a `=ybegin` that begins the next member stays here for the run.
    std::string m_keyword;
    OutputRoom m_room;
    ProgressStops m_steps;
};

}  // namespace quenbrix
