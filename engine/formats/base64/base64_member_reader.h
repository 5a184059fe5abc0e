// The base64 member's lines, up to its closing "====" (blanks around it ignored), a line that begins
// another member, or the end of the input. The END/BEGIN skipping and the lower-case rule are the UU
// format's and do not apply here; "end" is a line of data.
#pragma once

#include "formats/member_reader.h"

namespace quenbrix {

class Base64MemberReader final : public MemberReader {
public:
    void Begin(std::string_view /*line*/) override {}
    ReadStop Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) override;

private:
    std::string_view m_held;
    bool m_holding = false;
};

}  // namespace quenbrix
