// Split postings put together: the parts that the inputs of one call (or one window batch) hold, grouped
// by posting, ordered by number, each posting decoded as one input; and the order of the runs that
// decode all the inputs.
//
// A posting is put together only when the inputs hold at least two different part numbers of it; the
// parts of any other are read as if they were no parts at all. Of a posting:
// - a part present twice is used once when the copies' bodies are the same (line ends at their ends
//   aside); copies that differ keep the first, in the order of the inputs, and a notice says the other
//   was left out; for yEnc the copy whose data matches its pcrc32= wins over one that does not;
// - what comes before its first missing part is decoded, and a notice says what is missing: "Member
//   NAME is missing part 3 of 5; it is incomplete." When part 1 is missing nothing can be written:
//   "...; it was not written."; a yEnc posting with `incomplete` has every part present decoded, each
//   gap between them (and before and after them) read as a made-up part of zeros of its size, with the
//   same notice (and, when its last part is present to give the file's crc32=, the decode run's notice
//   that the file failed that check). That takes parts that say where their bytes go without
//   overlapping, and that hold at least a sixteenth of the file; otherwise such a posting is decoded as
//   far as its first missing part, as without `incomplete`.
//
// An input none of whose articles is a part of a posting is decoded alone, as it stands. An input that
// holds parts and more (a mailbox of parts and other messages) has the rest decoded under its own name:
// the byte ranges of its other articles, read as one input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "io/file_system.h"
#include "postings/assembled_input.h"
#include "postings/part_index.h"

namespace quenbrix {

struct PostingOptions {
    // yEnc postings with parts missing: every part present is decoded, at its offset, rather than what
    // comes before the first gap.
    bool incomplete = false;
};

// A copy of a part left out for another.
struct LeftOutCopy {
    const IndexedPart* copy = nullptr;
    const IndexedPart* used = nullptr;
    // Whether the copy failed its pcrc32= check where the one used passed it (else they just differ).
    bool failedCheck = false;
};

struct Posting {
    PartEvidence evidence = PartEvidence::Subject;
    // As a notice and --list name it: the name on part 1's `begin` line where there is one, else the
    // parts' own name.
    std::string name;
    // The count the parts give; 0 when none does.
    std::uint32_t total = 0;
    // One copy of each part present, by number.
    std::vector<const IndexedPart*> parts;
    // Numbers from 1 to `total` (or to the last present when `total` is 0) that no input holds, as
    // ranges from..to (both included), ascending.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> missing;
    // The count is not known and the last part present may not be the last one: parts may be missing
    // after it.
    bool endUnknown = false;
    std::vector<LeftOutCopy> leftOut;
    // The copies used once, since another copy of the same bytes is used: their articles are
    // consumed too.
    std::vector<const IndexedPart*> sameCopies;
    // How many of `parts`, from the first, are decoded.
    std::size_t decoded = 0;
    // A yEnc posting with parts missing decoded with `incomplete`: its parts' places in the file do
    // not overlap, and each gap is read as a part of zeros.
    bool fillsGaps = false;

    bool Complete() const { return missing.empty() && !endUnknown; }
};

// The postings among `parts` (IndexInputs of `paths`), ordered by where their first part stands in the
// inputs. `files` reads the inputs again where copies of a part are compared. The postings point into
// `parts`, which must outlive them.
std::vector<Posting> FindPostings(FileSystem& files, const std::vector<std::string>& paths,
                                  const std::vector<IndexedPart>& parts, const PostingOptions& options = {});

// What a posting lacks: "part 3 of 5", "parts 2, 4 of 5", "parts 3-40 of 40", "the parts after part
// 3"; empty for a complete one.
std::string MissingPartsText(const Posting& posting);

// "Member NAME is missing part 3 of 5; it is incomplete." for a posting with parts missing; empty for
// a complete one.
std::string MissingPartsNotice(const Posting& posting);

// The notice for a copy left out.
std::string LeftOutNotice(const Posting& posting, const LeftOutCopy& copy,
                          const std::vector<std::string>& paths);

// Where a part stands, as notices and --list say it: its input's path, with the byte its article
// begins at when the input holds more than the article (a mailbox).
std::string PartPlace(const IndexedPart& part, const std::vector<std::string>& paths);

// One decode run of a plan.
struct PlannedRun {
    // The name the run reads: an input's own path, or the name under which `pieces` are assembled.
    std::string name;
    // Empty: the input `name` as it stands. Otherwise what the run reads, one range after the other.
    std::vector<InputPiece> pieces;
    // The input whose directory the members go into when no output directory is given: the run's own,
    // or a posting's first part's.
    std::string besideInput;
    // False for a posting of which nothing can be written: there is no run, only its notices.
    bool decode = true;
    // Given after the run, in this order.
    std::vector<std::string> notices;
};

// What is decoded together: a set of inputs joined by the postings they share (a window takes them
// from its queue at once), and the runs that decode them, in the order their first bytes stand in the
// inputs.
struct PlanStep {
    // Places in `paths`, ascending.
    std::vector<std::size_t> inputs;
    std::vector<PlannedRun> runs;
};

// Every input of `paths` in exactly one step; the steps in the order of their first inputs. An input
// in no posting is a step of its own with one run: the input itself.
std::vector<PlanStep> PlanRuns(const std::vector<std::string>& paths, const std::vector<Posting>& postings);

}  // namespace quenbrix
