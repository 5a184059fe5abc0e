// The base64 member's data, read as one stream of base64 (Base64Stream): line ends and blanks are not
// data, groups run across lines, lines of any length are read whole, "=" ends a group and decoding
// goes on after it; a line holding a character outside the alphabet is passed over, and counted for
// the member's notice. The member ends at its closing "====" (blanks around it ignored), at a line that
// begins another member, or at the end of the input (End then writes the group the stream still holds). The
// END/BEGIN skipping and the lower-case rule are the UU format's and do not apply here; "end" is a line of
// data.
#pragma once

#include "formats/base64/base64_stream.h"
#include "formats/block_steps.h"
#include "formats/member_reader.h"

namespace quenbrix {

class Base64MemberReader final : public MemberReader {
public:
    Base64MemberReader();
    void Begin(std::string_view line) override;
    ReadStop Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) override;
    void End(TFileBuffer* output) override { Finish(output); }
    // "Member NAME: N lines that are not base64 were passed over; it may be damaged."
    std::optional<std::string> Damage(std::string_view name) const override;

private:
    // Decodes `bytes` (of a line given alone, or a block) into `output`, or nowhere.
    Base64Stream::Result Decode(std::string_view bytes, TFileBuffer* output, const LineStops* stops);
    // The member's end: what the stream still holds goes out.
    void Finish(TFileBuffer* output);

    Base64Stream m_stream;
    // The lines the stream stops at so that the reader can look at them: the closing "====", a line that
    // may begin a member ("begin", "=ybegin"), and lines that start with a blank (which may be "====" with
    // blanks around it).
    LineStops m_stops;
    OutputRoom m_room;
    ProgressStops m_steps;
};

}  // namespace quenbrix
