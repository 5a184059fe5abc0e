/*
 * Turns header lines into the facts a MIME parser needs. HeaderCollector picks out the few fields
 * it keeps and unfolds each into one bounded string; a continuation joins whatever field the last
 * field line selected, so lines must arrive in order. ReadContentHeader then hands the type and
 * disposition values to FieldParameters, which splits them with a ValueReader into a first word
 * and a list of parameters. Raw and Text look names up in that list, Text also joining numbered
 * pieces and converting charsets.
 */
#include "formats/mime/mime_header.h"

#include <algorithm>

#include "formats/mime/encoded_words.h"
#include "formats/mime/mime_text.h"

namespace quenbrix {

namespace {

// The order must match HeaderField: AddLine uses the position here as the index into the
// collector's arrays, while Has and Value get theirs by casting the enum.
constexpr std::array<std::string_view, 5> kFieldNames = {
    "content-type", "content-disposition", "content-transfer-encoding", "mime-version", "subject"};

using mime_text::IsWhite;
using mime_text::LowerCase;

inline std::string_view Trim(std::string_view text) {
    return mime_text::TrimWhite(text);
}

// Reads a structured value left to right: blanks and comments between its parts are passed over.
class ValueReader {
public:
    explicit ValueReader(std::string_view text) : m_text(text) {}

    bool AtEnd() { return SkipBlanks() >= m_text.size(); }
    // Moves past blanks and comments before looking, so Skip or Quoted called right after it acts
    // on the very character returned. The end gives NUL, as a NUL byte in the text would; AtEnd
    // tells them apart.
    char Peek() { return SkipBlanks() < m_text.size() ? m_text[m_at] : '\0'; }
    void Skip() { ++m_at; }

    // Bytes up to any of `stops` (not taken), blanks around them dropped.
    std::string_view Until(std::string_view stops) {
        SkipBlanks();
        const std::size_t start = m_at;
        // An opening parenthesis stops the scan as well, so in "name (x)=y" the name ends before
        // the comment, and the next Peek passes the comment and finds the "=".
        while (m_at < m_text.size() && stops.find(m_text[m_at]) == std::string_view::npos &&
               m_text[m_at] != '(') {
            ++m_at;
        }
        return Trim(m_text.substr(start, m_at - start));
    }

    // A quoted string at the current position (its opening quote not yet taken), with backslash escapes
    // undone; one that is never closed runs to the end.
    std::string Quoted() {
        std::string value;
        ++m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            if (m_text[m_at] == '\\' && m_at + 1 < m_text.size()) {
                ++m_at;
            }
            value += m_text[m_at++];
        }
        m_at = std::min(m_at + 1, m_text.size());
        return value;
    }

    // An unquoted value: everything up to the next ";", blanks around it dropped. Looser than a token,
    // since mail programs write names with blanks and other specials unquoted.
    std::string_view Unquoted() {
        SkipBlanks();
        const std::size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != ';') {
            ++m_at;
        }
        return Trim(m_text.substr(start, m_at - start));
    }

    // Up to and past the next ";" (or to the end).
    void SkipPastSemicolon() {
        while (m_at < m_text.size() && m_text[m_at] != ';') {
            // Reading a quoted string as a unit keeps a ";" inside it from ending the skip.
            if (m_text[m_at] == '"') {
                Quoted();
            } else {
                ++m_at;
            }
        }
        m_at = std::min(m_at + 1, m_text.size());
    }

private:
    std::size_t SkipBlanks() {
        for (;;) {
            while (m_at < m_text.size() && IsWhite(m_text[m_at])) {
                ++m_at;
            }
            if (m_at >= m_text.size() || m_text[m_at] != '(') {
                return m_at;
            }
            // A comment, which may nest and hold escaped characters.
            int depth = 0;
            for (; m_at < m_text.size(); ++m_at) {
                const char c = m_text[m_at];
                // The escaped character is stepped over by the loop's own increment, so an escaped
                // parenthesis does not change the depth.
                if (c == '\\') {
                    ++m_at;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')' && --depth == 0) {
                    ++m_at;
                    break;
                }
            }
            // A backslash as the last byte moves the position beyond the text; it is pulled back
            // because substr in Until and Unquoted would throw from there.
            m_at = std::min(m_at, m_text.size());
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace

bool IsFieldLine(std::string_view line) {
    std::size_t at = 0;
    // Bytes from 128 up end the name whether char is signed or not: as negative values they fail
    // the first test, as positive ones the second.
    while (at < line.size() && line[at] > ' ' && line[at] < 127 && line[at] != ':') {
        ++at;
    }
    if (at == 0) {
        return false;
    }
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    return at < line.size() && line[at] == ':';
}

void HeaderCollector::Clear() {
    for (std::string& value : m_values) {
        value.clear();
    }
    m_has = {};
    m_current.reset();
}

void HeaderCollector::Append(std::string_view text) {
    if (!m_current) {
        return;
    }
    std::string& value = m_values[*m_current];
    // The stored size never passes the limit, so the subtraction cannot wrap; at the limit it
    // gives 0 and nothing is added.
    value.append(text.substr(0, kMaxFieldBytes - value.size()));
}

void HeaderCollector::AddLine(std::string_view line) {
    if (IsContinuationLine(line)) {
        Append(line);
        return;
    }
    // Dropped before the line is judged, so that continuations of a field that is not kept, of a
    // repeated one or of a line that is no field go nowhere.
    m_current.reset();
    if (!IsFieldLine(line)) {
        return;
    }
    const std::size_t colon = line.find(':');
    const std::string name = LowerCase(Trim(line.substr(0, colon)));
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        if (name == kFieldNames[i] && !m_has[i]) {
            m_has[i] = true;
            m_current = i;
            Append(line.substr(colon + 1));
        }
    }
}

void HeaderCollector::AddPiece(std::string_view piece) {
    Append(piece);
}

FieldParameters::FieldParameters(std::string_view value) {
    ValueReader reader(value);
    // The first word ends at a blank too: what follows it without a ";" is not part of it.
    m_token = LowerCase(reader.Until("; \t"));
    while (!reader.AtEnd()) {
        if (reader.Peek() != ';') {
            reader.SkipPastSemicolon();  // what no ";" introduces is not a parameter
            continue;
        }
        reader.Skip();
        const std::string_view name = reader.Until("=;");
        if (reader.Peek() != '=' || name.empty()) {
            continue;
        }
        reader.Skip();
        std::string parameterValue = reader.Peek() == '"' ? reader.Quoted() : std::string(reader.Unquoted());
        if (m_parameters.size() == kMaxParameters) {
            continue;
        }
        // name, name*, name*N, name*N*
        Parameter parameter{LowerCase(name), -1, false, std::move(parameterValue)};
        // The trailing star goes first, which leaves the section number at the end: filename*0*
        // becomes filename*0 with extended set, then filename with section 0.
        if (!parameter.name.empty() && parameter.name.back() == '*') {
            parameter.extended = true;
            parameter.name.pop_back();
        }
        const std::size_t star = parameter.name.rfind('*');
        // At most four digits are taken as a section, so std::stoi cannot overflow; with five or
        // more the star and the digits stay in the name.
        if (star != std::string::npos && star + 1 < parameter.name.size() &&
            star + 5 >= parameter.name.size() &&
            std::all_of(parameter.name.begin() + static_cast<std::ptrdiff_t>(star) + 1, parameter.name.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            parameter.section = std::stoi(parameter.name.substr(star + 1));
            parameter.name.resize(star);
        }
        m_parameters.push_back(std::move(parameter));
    }
}

std::optional<std::string> FieldParameters::Raw(std::string_view name) const {
    for (const Parameter& parameter : m_parameters) {
        if (parameter.name == name && parameter.section < 0 && !parameter.extended) {
            return parameter.value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> FieldParameters::Text(std::string_view name) const {
    // The RFC 2231 pieces, by section; the first of each section counts.
    std::vector<const Parameter*> pieces;
    for (const Parameter& parameter : m_parameters) {
        if (parameter.name == name && (parameter.section >= 0 || parameter.extended)) {
            pieces.push_back(&parameter);
        }
    }
    if (pieces.empty()) {
        const std::optional<std::string> plain = Raw(name);
        return plain ? std::optional<std::string>(DecodeEncodedWords(*plain)) : std::nullopt;
    }
    // A piece without a number, such as filename*, counts as section 0. The sort is stable, so
    // among equal sections the one written first leads, and the loop below skips the rest.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Parameter* a, const Parameter* b) {
        return std::max(a->section, 0) < std::max(b->section, 0);
    });
    std::string bytes;
    std::string charset;
    int last = -1;
    for (const Parameter* piece : pieces) {
        const int section = std::max(piece->section, 0);
        if (section == last) {
            continue;
        }
        std::string_view value = piece->value;
        // Only section 0 can name the charset. In UTF-8''%E2%82%AC.txt the quotes are at 5 and 6,
        // so the charset is the first 5 bytes and 7 are removed. With fewer than two quotes the
        // value is taken whole and no charset is set.
        if (section == 0 && piece->extended) {
            // charset'language'value
            const std::size_t first = value.find('\'');
            const std::size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
            if (second != std::string_view::npos) {
                charset = value.substr(0, first);
                value.remove_prefix(second + 1);
            }
        }
        bytes += piece->extended ? mime_text::DecodeHexEscapes(value, '%') : std::string(value);
        last = section;
    }
    if (charset.empty()) {
        return bytes;
    }
    // Converted only after joining, because one multibyte character may be split between pieces.
    // If the conversion gives nothing, the joined bytes are returned unchanged.
    std::optional<std::string> converted = ConvertToUtf8(bytes, charset);
    return converted ? converted : bytes;
}

ContentHeader ReadContentHeader(const HeaderCollector& header, std::string_view defaultType) {
    ContentHeader content;
    content.mimeVersion = header.Has(HeaderField::MimeVersion);
    content.contentType = header.Has(HeaderField::ContentType);
    const FieldParameters type(header.Value(HeaderField::ContentType));
    std::string_view mediaType = type.Token();
    const std::size_t slash = mediaType.find('/');
    // An absent field reads as an empty value and so takes the default too. The default itself
    // must contain a "/", because the split below does not check for one.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == mediaType.size()) {
        mediaType = defaultType;
    }
    content.type = std::string(mediaType.substr(0, mediaType.find('/')));
    content.subtype = std::string(mediaType.substr(mediaType.find('/') + 1));
    content.boundary = type.Raw("boundary");

    const FieldParameters disposition(header.Value(HeaderField::ContentDisposition));
    content.disposition = disposition.Token();
    // An empty name is no name.
    for (std::optional<std::string> name : {disposition.Text("filename"), type.Text("name")}) {
        // The list order sets the precedence: the disposition's filename is tried first, and name
        // is used only if that is missing or empty.
        if (name && !name->empty() && !content.fileName) {
            content.fileName = std::move(name);
        }
    }
    content.encoding = ClassifyTransferEncoding(header.Value(HeaderField::ContentTransferEncoding));
    content.subject = DecodeEncodedWords(Trim(header.Value(HeaderField::Subject)));
    return content;
}

}  // namespace quenbrix
