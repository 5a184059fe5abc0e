// The UU member's lines, and the lines between members: a `begin` line starts a member (of whichever
// kind BeginMarker says, a `=ybegin` line among them), a line "end" ends it, the lines from one starting
// with "END" up to one starting with "BEGIN" (or a `begin` line) are not decoded, and every other line
// that ParseDataLine takes for a data line is decoded into the member's file.
//
// An XX member has the UU member's shape over another alphabet. Its first line that is data in either
// alphabet decides which one the member is in (AlphabetOfFirstLine; the lines of a skipped block and
// those starting with "END" or "BEGIN" do not decide); the lines before it are data in neither and
// carry nothing. In an XX member a line that is XX data is data, even when it begins with "END" or
// "BEGIN": only lines that are not data act as those markers there.
//
// In a member known to be UU, runs of standard data lines (see StandardLineDecoder) are taken out of the
// block at hand a run at a time and decoded straight into the output block, with the same bytes,
// positions, progress steps and output blocks as line by line; every other line goes through the line
// rules.
#pragma once

#include "formats/member_reader.h"
#include "formats/uu/group_decoders.h"
#include "formats/xx/xx_line_rules.h"

namespace quenbrix {

class UuMemberReader final : public MemberReader {
public:
    // Without a decoder of standard lines every line goes through the line rules (the reference that
    // the runs are held against).
    explicit UuMemberReader(decoders::StandardLineDecoder standardLines = decoders::BestStandardLineDecoder())
        : m_standardLines(standardLines) {}
    void Begin(std::string_view /*line*/) override { m_alphabet = MemberAlphabet::kNeither; }
    ReadStop Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) override;

private:
    // Decodes the run of standard lines at the input's position, as far as it goes before the position
    // passes `until`; false when there is none.
    bool TakeStandardLines(TFileBuffer& input, TFileBuffer& output, std::int64_t until);

    const decoders::StandardLineDecoder m_standardLines;
    // Set by a line starting with "END", cleared by one starting with "BEGIN" and by every begin line;
    // kept from one member to the next, since it does not depend on them.
    bool m_skipping = false;
    // The line that passed the position the run asked for, still to be looked at.
    std::string_view m_held;
    bool m_holding = false;
    // The member's alphabet, once its first data line has said; kUu between members.
    MemberAlphabet m_alphabet = MemberAlphabet::kUu;
};

}  // namespace quenbrix
