#include "formats/base64/base64_member_reader.h"

#include "formats/base64/base64_line_rules.h"

namespace quenbrix {

ReadStop Base64MemberReader::Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) {
    for (;;) {
        std::string_view line;
        if (m_holding) {
            m_holding = false;
            line = m_held;
        } else {
            if (input.EndOfFile) {
                return ReadStop::InputEnd;
            }
            line = input.ReadLine();
            if (input.BufFilePos + input.BufPos > until) {
                m_held = line;
                m_holding = true;
                return ReadStop::Progress;
            }
        }
        if (const MemberKind kind = BeginMarker(line); kind != MemberKind::None) {
            return NewMember(line, kind);
        }
        if (IsBase64End(line)) {
            return ReadStop::MemberEnd;
        }
        if (output != nullptr) {
            output->WriteData(DecodeBase64Line(line).view());
        }
    }
}

}  // namespace quenbrix
