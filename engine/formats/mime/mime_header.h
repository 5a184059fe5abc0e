// The header of a mail message or of a MIME part: its lines gathered (unfolded, bounded), and what the
// MIME rules read from them: Content-Type with its parameters, Content-Disposition,
// Content-Transfer-Encoding, MIME-Version and Subject. Field names are compared without regard to case.
//
// Parameter values may be tokens or quoted strings (with backslash escapes), RFC 2231 extended values
// (`filename*=UTF-8''%E2%82%AC.txt`, continuations `filename*0*=...; filename*1=...`, charset and
// language) or, though RFC 2047 forbids them there, encoded words (`name="=?UTF-8?B?...?="`): every form a
// mail program writes. Text is converted to UTF-8 where its charset is named and known, and kept as the
// bytes it is otherwise. Names are handed over exactly as decoded: slashes, "..", control characters and
// NUL included; making them safe is the caller's business.
//
// Bounded: each kept field holds at most kMaxFieldBytes (the rest of a longer one is dropped), the fields
// not listed here are not kept at all, and the parameters read from one field are at most
// kMaxParameters; so a header of megabytes or a field of a million parameters costs bounded memory and
// time linear in what is kept.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mime/transfer_decoding.h"

namespace quenbrix {

enum class HeaderField { ContentType, ContentDisposition, ContentTransferEncoding, MimeVersion, Subject };

// Whether `line` (without its line end) begins a header field: a name of printable characters other than
// ":" and blanks, then ":" (blanks may come before it).
bool IsFieldLine(std::string_view line);

// Whether `line` continues the field before it (it begins with a space or a tab).
inline bool IsContinuationLine(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

class HeaderCollector {
public:
    static constexpr std::size_t kMaxFieldBytes = 64 * 1024;

    void Clear();
    // A header line without its line end: a field's first line, or a continuation of the field before
    // it (unfolded: appended as it stands, its leading blank included). Any other line is ignored: the
    // caller decides what such a line means. The first of two fields of one name counts.
    void AddLine(std::string_view line);
    // More of the line last added, for a line that comes in pieces.
    void AddPiece(std::string_view piece);

    bool Has(HeaderField field) const { return m_has[Index(field)]; }
    // The field's unfolded value after its ":", empty when it is not there.
    std::string_view Value(HeaderField field) const { return m_values[Index(field)]; }

private:
    static std::size_t Index(HeaderField field) { return static_cast<std::size_t>(field); }
    void Append(std::string_view text);

    std::array<std::string, 5> m_values;
    std::array<bool, 5> m_has{};
    // The field the last line belongs to, when it is one that is kept.
    std::optional<std::size_t> m_current;
};

// A structured field's value: its first word and its parameters.
class FieldParameters {
public:
    static constexpr std::size_t kMaxParameters = 4096;

    // Reads `value`, e.g. `text/plain; charset="us-ascii"` or `attachment; filename*=UTF-8''a%20b`.
    // Comments in parentheses are passed over; a parameter without "=" is ignored.
    explicit FieldParameters(std::string_view value);

    // The first word, in lower case ("text/plain", "attachment"); empty when there is none.
    const std::string& Token() const { return m_token; }
    // The parameter `name` (lower case) as text: an RFC 2231 value assembled from its pieces and
    // converted from its charset, or else the plain value with its encoded words decoded. Nullopt when
    // the parameter is not there; the RFC 2231 form wins over the plain one.
    std::optional<std::string> Text(std::string_view name) const;
    // The plain value exactly as it stands after unquoting (for a boundary).
    std::optional<std::string> Raw(std::string_view name) const;

private:
    struct Parameter {
        std::string name;  // lower case, without "*" and section number
        int section;       // -1 when it has no section number
        bool extended;     // a "*" after the name or the section number
        std::string value;
    };
    std::string m_token;
    std::vector<Parameter> m_parameters;
};

// What a header says about the entity it heads.
struct ContentHeader {
    bool mimeVersion = false;
    bool contentType = false;
    // Lower case; the default type when the header gives none or one without a "/".
    std::string type = "text";
    std::string subtype = "plain";
    std::optional<std::string> boundary;
    // The disposition's word in lower case ("attachment", "inline"), empty when there is none.
    std::string disposition;
    // Content-Disposition's filename, else Content-Type's name; nullopt when neither is there.
    std::optional<std::string> fileName;
    TransferEncoding encoding = TransferEncoding::Identity;
    std::string subject;

    std::string MediaType() const { return type + "/" + subtype; }
};

// Reads the header; `defaultType` is "text/plain", or "message/rfc822" for the parts of a
// multipart/digest.
ContentHeader ReadContentHeader(const HeaderCollector& header, std::string_view defaultType = "text/plain");

}  // namespace quenbrix
