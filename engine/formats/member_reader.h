// One kind of member behind the decode run. The run keeps what every member shares: where one begins
// (BeginMarker), its name, the create of its file and the existing-file policies, removal on failure,
// the notices and MemberWritten. A MemberReader reads the lines of its kind of member, from the line
// after the one that began it, and writes what they carry; it hands control back to the run at every
// progress step, at the member's end, at a line that begins another member and at the end of the input.
// The UU reader also reads the lines between members (its markers and its skipped blocks act there).
//
// The input a reader reads is a plain input, or the text of a mail message (its own text, read in
// stretches between the parts that are files of their own): a reader keeps its state at the end of the
// input, since more of the member may follow in the next stretch; the run ends a member that its end
// line did not end with End.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/uu/uu_line_rules.h"
#include "io/file_buffer.h"

namespace quenbrix {

// The kinds of member a line can begin. An XX member begins as a UU one does; the UU reader tells them
// apart by their data.
enum class MemberKind { None, Uu, Base64, Yenc };

// The kind of member `line` (a line as ReadLine gives it, at most 255 bytes) begins: "begin " a UU
// member, "begin-base64 " a base64 member, "=ybegin" (then a blank or the line's end) a yEnc member;
// None for any other line.
MemberKind BeginMarker(std::string_view line);

// Why MemberReader::Read gave control back to the run.
enum class ReadStop {
    // The input's position passed the one the run asked for: the run shows its progress and reads on.
    Progress,
    // The member's own end line was read.
    MemberEnd,
    // A line that begins a member was read; BeginLine and BeginKind say which.
    NewMember,
    // The input is used up.
    InputEnd,
};

class MemberReader {
public:
    virtual ~MemberReader() = default;

    // A member of this kind begins, with the line `line`; what the last one left is forgotten.
    virtual void Begin(std::string_view line) = 0;

    // The file name of a member of this kind that `line` begins: an 8.3 name (MakeDosName), or with
    // `longNames` the member's own name made safe (LongFileName). By the UU rules, from the part of a
    // `begin` line after its last space; a kind whose name stands elsewhere says where.
    virtual std::string FileName(std::string_view line, bool longNames) const {
        return longNames ? LongMemberFileName(line) : MemberFileName(line);
    }

    // Reads on from the input's position, writing the member's bytes to `output` (nothing when it is
    // null: a member passed over). Comes back once the position (BufFilePos + BufPos) has passed
    // `until`, before the line that took it there is looked at, so that the run's progress step comes
    // first; the next call goes on with that line. Before a stop that ends the member, every byte the
    // member's data holds has been written.
    virtual ReadStop Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) = 0;

    // The member ends without its end line (another member begins, or the input ends): what the reader
    // still holds of its data goes to `output` (nowhere when it is null).
    virtual void End(TFileBuffer* /*output*/) {}

    // After MemberEnd: the end line closed one part of a file whose later parts may follow in the same
    // input, so the run keeps the file open for them (see ContinuesWith).
    virtual bool AwaitsParts() const { return false; }

    // While the run keeps a file open for its later parts: whether the member that `line` begins (of
    // the kind `kind`; `input` is read from just behind that line, so the lines after it can be looked
    // at) is the next part of that file. When it is, Resume goes on with it into the same file.
    virtual bool ContinuesWith(std::string_view /*line*/, MemberKind /*kind*/, TFileBuffer& /*input*/) {
        return false;
    }
    virtual void Resume(std::string_view /*line*/) {}

    // A notice about the data of the member just read (named `name`) when it may be damaged; nothing
    // when there is nothing to say. Asked when the member is closed.
    virtual std::optional<std::string> Damage(std::string_view /*name*/) const { return std::nullopt; }

    // After NewMember: the line that begins the next member (valid until the input is read again) and
    // its kind.
    std::string_view BeginLine() const { return m_beginLine; }
    MemberKind BeginKind() const { return m_beginKind; }

protected:
    // For Read: notes the line as one that begins a member.
    ReadStop NewMember(std::string_view line, MemberKind kind) {
        m_beginLine = line;
        m_beginKind = kind;
        return ReadStop::NewMember;
    }

private:
    std::string_view m_beginLine;
    MemberKind m_beginKind = MemberKind::None;
};

}  // namespace quenbrix
