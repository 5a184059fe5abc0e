// The UU member's lines, and the lines between members: a `begin` line starts a member (of whichever
// kind BeginMarker says), a line "end" ends it, the lines from one starting with "END" up to one
// starting with "BEGIN" (or a `begin` line) are not decoded, and every other line that ParseDataLine
// takes for a data line is decoded into the member's file.
#pragma once

#include "formats/member_reader.h"

namespace quenbrix {

class UuMemberReader final : public MemberReader {
public:
    void Begin(std::string_view /*line*/) override {}
    ReadStop Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) override;

private:
    // Set by a line starting with "END", cleared by one starting with "BEGIN" and by every begin line;
    // kept from one member to the next, since it does not depend on them.
    bool m_skipping = false;
    // The line that passed the position the run asked for, still to be looked at.
    std::string_view m_held;
    bool m_holding = false;
};

}  // namespace quenbrix
