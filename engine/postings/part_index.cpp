#include "postings/part_index.h"

#include <algorithm>
#include <optional>

#include "formats/base64/base64_line_rules.h"
#include "formats/mime/mime_header.h"
#include "formats/uu/uu_line_rules.h"
#include "formats/yenc/yenc_keywords.h"
#include "postings/line_reader.h"
#include "postings/part_subject.h"

namespace quenbrix {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::optional<std::uint32_t> PartNumber(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 9 ||
        !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(*text));
}

// Whether `line` is a whole line of UU data as encoders write it: "M" (45 bytes) and 60 characters from
// the space to the backquote. Prose never is one.
bool IsFullUuLine(std::string_view line) {
    return line.size() == 61 && line[0] == 'M' &&
           std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '`'; });
}

// What the lines at the start of a body say: its first `=ybegin` line and the `=ypart` right after it,
// and the name of its first `begin` line. The look is settled once the body's first member shows its
// kind: at a `=ybegin` and the line after it, or at the first whole line of UU data (a later part of
// a UU member has nothing else to tell, and reading on through its data would cost as much as
// decoding it).
struct BodyStart {
    std::optional<YencBegin> yencBegin;
    std::string yencName;
    bool yencPartNext = false;
    std::optional<YencPart> yencPart;
    std::string memberName;
    bool settled = false;

    void Look(std::string_view line) {
        if (yencPartNext) {
            yencPartNext = false;
            settled = true;
            if (KeywordOf(line) == YencKeyword::kPart) {
                yencPart = ParseYencPart(line);
            }
        }
        // None of the lines looked for begins otherwise.
        if (line.empty() || (line[0] != '=' && line[0] != 'b')) {
            settled = settled || IsFullUuLine(line);
            return;
        }
        if (!yencBegin && KeywordOf(line) == YencKeyword::kBegin) {
            yencBegin = ParseYencBegin(line);
            yencName = std::string(yencBegin->name.value_or(""));
            yencBegin->name.reset();  // it pointed into the line
            yencPartNext = true;
        }
        if (memberName.empty() && (StartsWith(line, "begin ") || StartsWith(line, kBase64Begin))) {
            memberName = LongMemberFileName(line);
        }
    }
};

// The article's evidence, if it has any, filled into `part`.
bool FindEvidence(const HeaderCollector& header, const BodyStart& body, IndexedPart& part) {
    const bool hasHeader = header.Has(HeaderField::ContentType) || header.Has(HeaderField::Subject);
    const ContentHeader content = hasHeader ? ReadContentHeader(header) : ContentHeader();
    const std::optional<SubjectPart> counted = ReadSubjectPart(content.subject);
    if (content.type == "message" && content.subtype == "partial") {
        const FieldParameters parameters(header.Value(HeaderField::ContentType));
        const std::optional<std::string> id = parameters.Text("id");
        const std::optional<std::uint32_t> number = PartNumber(parameters.Text("number"));
        const std::optional<std::uint32_t> total = PartNumber(parameters.Text("total"));
        if (id && !id->empty() && number && *number > 0 && (!total || *number <= *total)) {
            part.evidence = PartEvidence::Partial;
            part.key = *id;
            part.name = counted ? counted->name : !content.subject.empty() ? content.subject : *id;
            part.number = *number;
            part.total = total.value_or(0);
            return true;
        }
    }
    if (body.yencBegin && body.yencBegin->part.Valid() && body.yencBegin->part.value > 0) {
        const YencBegin& begin = *body.yencBegin;
        // yEnc 1.2 has no total=; the subject's count, where it has one, stands in for it.
        const std::uint64_t total = begin.total.Valid() ? begin.total.value : counted ? counted->total : 0;
        if (begin.part.value <= 0xFFFFFFFF && total <= 0xFFFFFFFF &&
            (total == 0 || begin.part.value <= total)) {
            part.evidence = PartEvidence::Yenc;
            part.key = body.yencName + '\0' + (begin.size.Valid() ? std::to_string(begin.size.value) : "?");
            part.name = body.yencName;
            part.number = static_cast<std::uint32_t>(begin.part.value);
            part.total = static_cast<std::uint32_t>(total);
            const YencPlacement placement = PlaceYencPart(begin, body.yencPart ? &*body.yencPart : nullptr);
            part.yencPlaced = placement.problem == YencPlacement::Problem::kNone;
            if (part.yencPlaced) {
                part.yencOffset = placement.offset;
                part.yencLength = placement.length;
                part.yencSize = begin.size.value;
                part.endsFile = placement.offset + placement.length == part.yencSize;
            }
            return true;
        }
    }
    if (counted) {
        part.evidence = PartEvidence::Subject;
        part.key = counted->key + '\0' + std::to_string(counted->total);
        part.name = counted->name;
        part.number = counted->number;
        part.total = counted->total;
        return true;
    }
    return false;
}

}  // namespace

std::int64_t IndexInput(FileSystem& files, const std::string& path, std::size_t input,
                        std::vector<IndexedPart>& parts, DecodeView* view, int* keptOpen,
                        std::string* keptBytes) {
    if (keptOpen != nullptr) {
        *keptOpen = -1;
    }
    if (keptBytes != nullptr) {
        keptBytes->clear();
    }
    // Looked through as far as it reaches now; a file that grows meanwhile is looked at no further.
    const std::int64_t size = files.RegularFileSize(path);
    if (size < 0) {
        return -1;
    }
    const int fd = files.OpenForRead(path);
    if (fd < 0) {
        return -1;
    }
    const std::size_t found = parts.size();
    LineReader reader(files, fd, 0, size, view);
    std::string_view line;
    std::int64_t lineBegin = 0;
    bool haveLine = reader.Next(line, lineBegin);
    const bool mailbox = haveLine && StartsWith(line, "From ");
    while (haveLine) {
        IndexedPart part;
        part.input = input;
        part.inputSize = size;
        part.begin = lineBegin;
        if (mailbox) {
            haveLine = reader.Next(line, lineBegin);  // past the "From " line
        }
        // The header: fields and their continuations up to an empty line; any other line ends it too and
        // is the body's first.
        HeaderCollector header;
        bool lastEmpty = false;
        std::int64_t emptyAt = -1;  // where the last empty line begins
        part.bodyBegin = haveLine ? lineBegin : reader.Position();
        if (haveLine && IsFieldLine(line)) {
            while (haveLine && (IsFieldLine(line) || IsContinuationLine(line))) {
                header.AddLine(line);
                haveLine = reader.Next(line, lineBegin);
            }
            if (haveLine && line.empty()) {
                lastEmpty = true;
                emptyAt = lineBegin;
                haveLine = reader.Next(line, lineBegin);
            }
            part.bodyBegin = haveLine ? lineBegin : reader.Position();
        }
        BodyStart body;
        while (haveLine) {
            if (mailbox && lastEmpty && StartsWith(line, "From ")) {
                break;  // the next message
            }
            if (lineBegin - part.bodyBegin < kBodyLookAhead && !body.settled) {
                body.Look(line);
            } else if (!mailbox) {
                break;  // an article's body is looked at only at its start
            }
            lastEmpty = line.empty();
            emptyAt = lastEmpty ? lineBegin : emptyAt;
            haveLine = reader.Next(line, lineBegin);
        }
        if (reader.Failed()) {
            parts.resize(found);
            break;
        }
        part.end = haveLine && mailbox ? lineBegin : size;
        // The empty line that ends a mailbox's message (before the next "From " line, or at the end of
        // the mailbox) belongs to the mailbox, not to the message.
        part.bodyEnd = mailbox && lastEmpty && emptyAt >= part.bodyBegin ? emptyAt : part.end;
        if (FindEvidence(header, body, part)) {
            part.memberName = std::move(body.memberName);
            parts.push_back(std::move(part));
        }
        if (!mailbox) {
            break;
        }
    }
    if (keptOpen != nullptr) {
        *keptOpen = fd;
        if (keptBytes != nullptr) {
            keptBytes->assign(reader.Whole());
        }
    } else {
        files.Close(fd);
    }
    return size > 0 && !reader.Failed() ? size : -1;
}

std::vector<IndexedPart> IndexInputs(FileSystem& files, const std::vector<std::string>& paths) {
    std::vector<IndexedPart> parts;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        IndexInput(files, paths[i], i, parts);
    }
    return parts;
}

}  // namespace quenbrix
