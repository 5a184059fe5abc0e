#include "postings/posting_plan.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>

#include "formats/yenc/yenc_decoders.h"
#include "formats/yenc/yenc_keywords.h"
#include "io/path_parts.h"
#include "postings/line_reader.h"
#include "simd/crc32.h"

namespace quenbrix {

namespace {

// An input opened for reading for as long as the object lives; -1 when it could not be.
class OpenInput {
public:
    OpenInput(FileSystem& files, const std::string& path)
        : m_files(files), m_fd(files.RegularFileSize(path) >= 0 ? files.OpenForRead(path) : -1) {}
    ~OpenInput() {
        if (m_fd >= 0) {
            m_files.Close(m_fd);
        }
    }
    OpenInput(const OpenInput&) = delete;
    OpenInput& operator=(const OpenInput&) = delete;

    int fd() const { return m_fd; }

private:
    FileSystem& m_files;
    const int m_fd;
};

constexpr std::size_t kCompareBlock = 32 * 1024;

// A yEnc posting is filled with zeros only when its parts present hold at least 1/kLeastPresent of it.
constexpr std::uint64_t kLeastPresent = 16;

// Where the bytes [begin, end) end once the line ends at their end are left out (copies of a part may
// end in more or fewer of them); `begin` when they are nothing else. -1 when a read fails.
std::int64_t ContentEnd(FileSystem& files, int fd, std::int64_t begin, std::int64_t end) {
    char block[512];
    while (end > begin) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(sizeof block, end - begin));
        if (files.ReadAt(fd, block, want, end - static_cast<std::int64_t>(want)) !=
            static_cast<ssize_t>(want)) {
            return -1;
        }
        for (std::size_t i = want; i > 0; --i) {
            if (block[i - 1] != '\r' && block[i - 1] != '\n') {
                return end - static_cast<std::int64_t>(want - i);
            }
        }
        end -= static_cast<std::int64_t>(want);
    }
    return begin;
}

// Whether the bodies of two copies of a part hold the same bytes (line ends at their ends aside). A
// copy that cannot be read counts as different.
bool SameBody(FileSystem& files, const std::vector<std::string>& paths, const IndexedPart& a,
              const IndexedPart& b) {
    const OpenInput first(files, paths[a.input]);
    const OpenInput second(files, paths[b.input]);
    if (first.fd() < 0 || second.fd() < 0) {
        return false;
    }
    const std::int64_t endA = ContentEnd(files, first.fd(), a.bodyBegin, a.bodyEnd);
    const std::int64_t endB = ContentEnd(files, second.fd(), b.bodyBegin, b.bodyEnd);
    if (endA < 0 || endB < 0 || endA - a.bodyBegin != endB - b.bodyBegin) {
        return false;
    }
    std::vector<char> blockA(kCompareBlock);
    std::vector<char> blockB(kCompareBlock);
    for (std::int64_t at = 0; at < endA - a.bodyBegin;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(kCompareBlock, endA - a.bodyBegin - at));
        if (files.ReadAt(first.fd(), blockA.data(), want, a.bodyBegin + at) != static_cast<ssize_t>(want) ||
            files.ReadAt(second.fd(), blockB.data(), want, b.bodyBegin + at) != static_cast<ssize_t>(want) ||
            !std::equal(blockA.begin(), blockA.begin() + static_cast<std::ptrdiff_t>(want), blockB.begin())) {
            return false;
        }
        at += static_cast<std::int64_t>(want);
    }
    return true;
}

// Whether the data of a yEnc part decodes to the CRC-32 its `=yend` line's pcrc32= gives. False also
// when it gives none, or when the part cannot be read.
bool PassesPartCrc(FileSystem& files, const std::vector<std::string>& paths, const IndexedPart& part) {
    const OpenInput input(files, paths[part.input]);
    if (input.fd() < 0) {
        return false;
    }
    LineReader reader(files, input.fd(), part.bodyBegin, part.bodyEnd);
    std::string_view line;
    std::int64_t begin = 0;
    bool inData = false;
    YencState state = YencState::kLineStart;
    std::uint32_t crc = 0;
    std::string decoded;
    while (reader.Next(line, begin)) {
        const YencKeyword keyword = KeywordOf(line);
        if (!inData) {
            inData = keyword == YencKeyword::kBegin;
            continue;
        }
        if (keyword == YencKeyword::kPart) {
            continue;
        }
        if (keyword != YencKeyword::kNone) {
            const YencEnd end = ParseYencEnd(line);
            return end.pcrc32.Valid() && end.pcrc32.value == crc;
        }
        decoded.resize(line.size() + 1);
        const std::string withEnd = std::string(line) + '\n';
        const YencBlockResult result = DecodeYencBlock(state, withEnd.data(), withEnd.size(), decoded.data());
        crc = Crc32(crc, decoded.data(), result.written);
    }
    return false;
}

// Where an article stands among the inputs, for putting runs in the order of the inputs.
using Position = std::pair<std::size_t, std::int64_t>;

Position PositionOf(const IndexedPart& part) {
    return {part.input, part.begin};
}

// The missing numbers from 1 to `last` as ranges, `present` ascending.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Gaps(const std::vector<const IndexedPart*>& present,
                                                          std::uint32_t last) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> gaps;
    std::uint32_t next = 1;
    for (const IndexedPart* part : present) {
        if (part->number > next) {
            gaps.emplace_back(next, part->number - 1);
        }
        next = part->number + 1;
    }
    if (last >= next) {
        gaps.emplace_back(next, last);
    }
    return gaps;
}

// Whether the yEnc parts of `posting` all say where their bytes go in one file, in the order of their
// numbers and without overlapping, and the parts present hold at least a sixteenth of the file (a part
// never decodes to more bytes than its body holds): zeros are not made up for a file that a size= or a
// total= says is far larger than what was posted of it, which a few bytes of input could ask to be
// gigabytes.
bool Placed(const Posting& posting) {
    const std::uint64_t size = posting.parts.front()->yencSize;
    std::uint64_t at = 0;
    std::uint64_t present = 0;
    for (const IndexedPart* part : posting.parts) {
        if (!part->yencPlaced || part->yencSize != size || part->yencOffset < at) {
            return false;
        }
        at = part->yencOffset + part->yencLength;
        present += static_cast<std::uint64_t>(part->bodyEnd - part->bodyBegin);
    }
    return size / kLeastPresent <= present;
}

// The CRC-32 of `count` zero bytes, from the CRC of a block of them doubled by combining.
std::uint32_t ZerosCrc(std::uint64_t count) {
    static const std::vector<char> kZeros(64 * 1024, '\0');
    std::uint32_t crc = Crc32(0, kZeros.data(), static_cast<std::size_t>(count % kZeros.size()));
    std::uint32_t power = Crc32(0, kZeros.data(), kZeros.size());
    std::uint64_t powerLength = kZeros.size();
    for (std::uint64_t blocks = count / kZeros.size(); blocks > 0; blocks >>= 1) {
        if ((blocks & 1) != 0) {
            crc = Crc32Combine(crc, power, powerLength);
        }
        power = Crc32Combine(power, power, powerLength);
        powerLength *= 2;
    }
    return crc;
}

// A made-up yEnc part of `number` that holds zeros for the bytes [from, to) of the posting's file.
std::vector<InputPiece> ZerosPart(const Posting& posting, std::uint32_t number, std::uint64_t from,
                                  std::uint64_t to) {
    const IndexedPart& any = *posting.parts.front();
    char end[96];
    std::snprintf(end, sizeof end, "=yend size=%llu part=%u pcrc32=%08x\n",
                  static_cast<unsigned long long>(to - from), number, ZerosCrc(to - from));
    InputPiece zeros;
    zeros.text = "\n=ybegin part=" + std::to_string(number) +
                 (posting.total != 0 ? " total=" + std::to_string(posting.total) : "") +
                 " line=" + std::to_string(kZeroLineLength) + " size=" + std::to_string(any.yencSize) +
                 " name=" + any.name + "\n=ypart begin=" + std::to_string(from + 1) +
                 " end=" + std::to_string(to) + "\n";
    zeros.yencZeros = static_cast<std::int64_t>(to - from);
    InputPiece trailer;
    trailer.text = end;
    return {std::move(zeros), std::move(trailer)};
}

// The pieces a posting is read from: its parts' bodies in their order, with parts of zeros in its gaps
// when it fills them.
std::vector<InputPiece> Pieces(const Posting& posting, const std::vector<std::string>& paths) {
    std::vector<InputPiece> pieces;
    std::uint64_t at = 0;
    std::uint32_t next = 1;
    const auto fill = [&](std::uint64_t to) {
        if (posting.fillsGaps && to > at) {
            for (InputPiece& piece : ZerosPart(posting, next, at, to)) {
                pieces.push_back(std::move(piece));
            }
        }
    };
    for (std::size_t p = 0; p < posting.decoded; ++p) {
        const IndexedPart& part = *posting.parts[p];
        fill(part.yencOffset);
        pieces.push_back(FileBytes(paths[part.input], part.bodyBegin, part.bodyEnd));
        at = part.yencOffset + part.yencLength;
        next = part.number + 1;
    }
    fill(posting.parts.front()->yencSize);
    return pieces;
}

void Resolve(FileSystem& files, const std::vector<std::string>& paths,
             const std::vector<const IndexedPart*>& copies, const PostingOptions& options, Posting& posting) {
    // The copies of each number, in the order of the inputs.
    for (std::size_t from = 0; from < copies.size();) {
        std::size_t to = from + 1;
        while (to < copies.size() && copies[to]->number == copies[from]->number) {
            ++to;
        }
        const IndexedPart* used = copies[from];
        std::optional<bool> usedPasses;
        for (std::size_t i = from + 1; i < to; ++i) {
            const IndexedPart* copy = copies[i];
            if (SameBody(files, paths, *used, *copy)) {
                posting.sameCopies.push_back(copy);
                continue;
            }
            LeftOutCopy left{copy, used, false};
            if (posting.evidence == PartEvidence::Yenc) {
                if (!usedPasses) {
                    usedPasses = PassesPartCrc(files, paths, *used);
                }
                const bool copyPasses = PassesPartCrc(files, paths, *copy);
                if (!*usedPasses && copyPasses) {
                    left = {used, copy, true};
                    used = copy;
                    usedPasses = true;
                } else {
                    left.failedCheck = *usedPasses && !copyPasses;
                }
            }
            posting.leftOut.push_back(left);
        }
        posting.parts.push_back(used);
        from = to;
    }

    std::uint32_t total = 0;
    bool lastPresent = false;
    for (const IndexedPart* part : copies) {
        total = std::max(total, part->total);
        lastPresent = lastPresent || part->endsFile;
    }
    posting.total = total;
    const std::uint32_t highest = posting.parts.back()->number;
    posting.endUnknown = total == 0 && !lastPresent;
    posting.missing = Gaps(posting.parts, total != 0 ? total : highest);

    if (posting.evidence == PartEvidence::Yenc && options.incomplete && !posting.Complete() &&
        Placed(posting)) {
        posting.decoded = posting.parts.size();
        posting.fillsGaps = true;
    } else {
        const std::uint32_t firstMissing = posting.missing.empty() ? 0 : posting.missing.front().first;
        posting.decoded = static_cast<std::size_t>(std::count_if(
            posting.parts.begin(), posting.parts.end(), [firstMissing](const IndexedPart* part) {
                return firstMissing == 0 || part->number < firstMissing;
            }));
    }

    const IndexedPart& first = *posting.parts.front();
    posting.name = posting.evidence != PartEvidence::Yenc && first.number == 1 && !first.memberName.empty()
                       ? first.memberName
                       : first.name;
    if (posting.name.empty()) {
        posting.name = FileNamePart(paths[first.input]);
    }
}

std::string PartNumberText(std::uint32_t number, const Posting& posting) {
    return std::to_string(number) + (posting.total != 0 ? " of " + std::to_string(posting.total) : "");
}

// A small union-find over the inputs: the inputs that postings join.
class InputSets {
public:
    explicit InputSets(std::size_t count) : m_parent(count) {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    std::size_t Find(std::size_t input) {
        while (m_parent[input] != input) {
            m_parent[input] = m_parent[m_parent[input]];
            input = m_parent[input];
        }
        return input;
    }
    void Join(std::size_t a, std::size_t b) {
        a = Find(a);
        b = Find(b);
        if (a != b) {
            m_parent[std::max(a, b)] = std::min(a, b);  // the set goes by its first input
        }
    }

private:
    std::vector<std::size_t> m_parent;
};

// Every article a posting takes from the inputs: its parts and the copies it does not use.
std::vector<const IndexedPart*> Articles(const Posting& posting) {
    std::vector<const IndexedPart*> articles = posting.parts;
    articles.insert(articles.end(), posting.sameCopies.begin(), posting.sameCopies.end());
    for (const LeftOutCopy& copy : posting.leftOut) {
        articles.push_back(copy.copy);
    }
    return articles;
}

}  // namespace

std::vector<Posting> FindPostings(FileSystem& files, const std::vector<std::string>& paths,
                                  const std::vector<IndexedPart>& parts, const PostingOptions& options) {
    // The parts of each posting, the postings in the order their first parts stand.
    std::map<std::pair<PartEvidence, std::string_view>, std::size_t> groupOf;
    std::vector<std::vector<const IndexedPart*>> groups;
    for (const IndexedPart& part : parts) {
        const auto [found, added] = groupOf.try_emplace({part.evidence, part.key}, groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[found->second].push_back(&part);
    }
    std::vector<Posting> postings;
    for (std::vector<const IndexedPart*>& copies : groups) {
        std::stable_sort(copies.begin(), copies.end(),
                         [](const IndexedPart* a, const IndexedPart* b) { return a->number < b->number; });
        if (copies.front()->number == copies.back()->number) {
            continue;  // one part number alone makes no posting
        }
        Posting posting;
        posting.evidence = copies.front()->evidence;
        Resolve(files, paths, copies, options, posting);
        postings.push_back(std::move(posting));
    }
    return postings;
}

std::string MissingPartsText(const Posting& posting) {
    std::string list;
    std::uint64_t count = 0;
    for (const auto& [from, to] : posting.missing) {
        list += list.empty() ? "" : ", ";
        list += std::to_string(from);
        if (to == from + 1) {
            list += ", " + std::to_string(to);
        } else if (to > from) {
            list += "-" + std::to_string(to);
        }
        count += to - from + 1;
    }
    std::string what = count == 0 ? "" : (count == 1 ? "part " : "parts ") + list;
    if (posting.total != 0 && count > 0) {
        what += " of " + std::to_string(posting.total);
    }
    if (posting.endUnknown) {
        what += (what.empty() ? "" : " and ") + std::string("the parts after part ") +
                std::to_string(posting.parts.back()->number);
    }
    return what;
}

std::string MissingPartsNotice(const Posting& posting) {
    if (posting.Complete()) {
        return {};
    }
    return "Member " + posting.name + " is missing " + MissingPartsText(posting) + "; " +
           (posting.decoded == 0 ? "it was not written." : "it is incomplete.");
}

std::string PartPlace(const IndexedPart& part, const std::vector<std::string>& paths) {
    const bool whole = part.begin == 0 && part.end == part.inputSize;
    return paths[part.input] + (whole ? "" : " at byte " + std::to_string(part.begin));
}

std::string LeftOutNotice(const Posting& posting, const LeftOutCopy& copy,
                          const std::vector<std::string>& paths) {
    return "Part " + PartNumberText(copy.copy->number, posting) + " of " + posting.name + " in " +
           PartPlace(*copy.copy, paths) + " was left out: " +
           (copy.failedCheck
                ? "it failed its CRC check, and the copy in " + PartPlace(*copy.used, paths) + " passed it."
                : "it differs from the copy in " + PartPlace(*copy.used, paths) + ".");
}

std::vector<PlanStep> PlanRuns(const std::vector<std::string>& paths, const std::vector<Posting>& postings) {
    InputSets sets(paths.size());
    // The articles that postings take from each input, and the postings that touch it.
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> taken(paths.size());
    std::vector<std::int64_t> sizes(paths.size(), 0);
    std::vector<Position> firstArticle;
    for (const Posting& posting : postings) {
        Position first{paths.size(), 0};
        for (const IndexedPart* article : Articles(posting)) {
            taken[article->input].emplace_back(article->begin, article->end);
            sizes[article->input] = article->inputSize;
            sets.Join(article->input, posting.parts.front()->input);
            first = std::min(first, PositionOf(*article));
        }
        firstArticle.push_back(first);
    }

    std::vector<std::pair<Position, PlannedRun>> runs;  // with where each begins, step by step
    std::vector<std::size_t> runStep;
    std::set<std::string> names(paths.begin(), paths.end());
    for (std::size_t i = 0; i < postings.size(); ++i) {
        const Posting& posting = postings[i];
        PlannedRun run;
        std::string name = "posting " + posting.name;
        for (int n = 2; names.contains(name); ++n) {
            name = "posting " + posting.name + " (" + std::to_string(n) + ")";
        }
        names.insert(name);
        run.name = name;
        run.pieces = Pieces(posting, paths);
        run.besideInput = paths[posting.parts.front()->input];
        run.decode = posting.decoded > 0;
        for (const LeftOutCopy& copy : posting.leftOut) {
            run.notices.push_back(LeftOutNotice(posting, copy, paths));
        }
        if (!posting.Complete()) {
            run.notices.push_back(MissingPartsNotice(posting));
        }
        runs.emplace_back(firstArticle[i], std::move(run));
        runStep.push_back(sets.Find(posting.parts.front()->input));
    }
    // What the inputs that hold parts hold besides: the ranges between the articles taken.
    for (std::size_t input = 0; input < paths.size(); ++input) {
        if (taken[input].empty()) {
            continue;
        }
        std::sort(taken[input].begin(), taken[input].end());
        PlannedRun rest;
        rest.name = paths[input];
        rest.besideInput = paths[input];
        std::int64_t at = 0;
        for (const auto& [begin, end] : taken[input]) {
            if (begin > at) {
                rest.pieces.push_back(FileBytes(paths[input], at, begin));
            }
            at = std::max(at, end);
        }
        if (sizes[input] > at) {
            rest.pieces.push_back(FileBytes(paths[input], at, sizes[input]));
        }
        if (!rest.pieces.empty()) {
            const Position where{input, rest.pieces.front().begin};
            runs.emplace_back(where, std::move(rest));
            runStep.push_back(sets.Find(input));
        }
    }

    // One step per set of inputs, in the order of the sets' first inputs.
    std::vector<PlanStep> steps;
    std::vector<std::size_t> stepOf(paths.size(), paths.size());
    for (std::size_t input = 0; input < paths.size(); ++input) {
        const std::size_t set = sets.Find(input);
        if (stepOf[set] == paths.size()) {
            stepOf[set] = steps.size();
            steps.emplace_back();
        }
        steps[stepOf[set]].inputs.push_back(input);
    }
    std::vector<std::size_t> order(runs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&runs](std::size_t a, std::size_t b) { return runs[a].first < runs[b].first; });
    for (const std::size_t r : order) {
        steps[stepOf[runStep[r]]].runs.push_back(std::move(runs[r].second));
    }
    // An input that no posting takes from is decoded alone, as it stands.
    for (PlanStep& step : steps) {
        if (step.runs.empty()) {
            PlannedRun alone;
            alone.name = paths[step.inputs.front()];
            alone.besideInput = alone.name;
            step.runs.push_back(std::move(alone));
        }
    }
    return steps;
}

}  // namespace quenbrix
