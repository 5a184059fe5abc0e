/*
 * Tells from the start of a line which kind of member it begins, testing the first character
 * before any longer prefix.
 */
#include "formats/member_reader.h"

#include "formats/base64/base64_line_rules.h"
#include "formats/yenc/yenc_keywords.h"

namespace quenbrix {

MemberKind BeginMarker(std::string_view line) {
    if (line.empty()) {
        return MemberKind::None;
    }
    if (line.front() == '=') {
        return KeywordOf(line) == YencKeyword::kBegin ? MemberKind::Yenc : MemberKind::None;
    }
    // Every other begin marker starts with "b".
    if (line.front() != 'b') {
        return MemberKind::None;
    }
    // The blank belongs to the prefix, so "begin-base64 " falls through to the next test.
    if (line.starts_with("begin ")) {
        return MemberKind::Uu;
    }
    if (line.starts_with(kBase64Begin)) {
        return MemberKind::Base64;
    }
    return MemberKind::None;
}

}  // namespace quenbrix
