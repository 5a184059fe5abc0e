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
#pragma once

#include "formats/member_reader.h"
#include "formats/xx/xx_line_rules.h"

namespace quenbrix {

class UuMemberReader final : public MemberReader {
public:
    void Begin(std::string_view /*line*/) override { m_alphabet = MemberAlphabet::kNeither; }
    ReadStop Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) override;

private:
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
