/*
 * Goes through the postings once, writing each one's block and marking in inPosting the inputs its
 * lines name; the inputs still unmarked are listed last, in the order of paths. Parts refer to
 * their file by index, so paths must be the same list, in the same order, that they were indexed
 * from.
 */
#include "posting_list.h"

#include <algorithm>

namespace quenbrix {

int ListPostings(std::ostream& out, const std::vector<std::string>& paths,
                 const std::vector<Posting>& postings) {
    std::vector<bool> inPosting(paths.size(), false);
    bool lacking = false;
    for (const Posting& posting : postings) {
        out << "Posting " << posting.name << ": " << posting.parts.size();
        if (posting.total != 0) {
            out << " of " << posting.total;
        }
        // Singular only for a lone part without a total: "1 part", but "1 of 5 parts".
        out << (posting.parts.size() == 1 && posting.total == 0 ? " part" : " parts");
        if (!posting.Complete()) {
            out << ", missing " << MissingPartsText(posting);
        }
        out << '\n';
        // A left-out copy sets the status to 1 even when the posting is complete; an identical
        // copy does not.
        lacking = lacking || !posting.Complete() || !posting.leftOut.empty();
        for (const IndexedPart* part : posting.parts) {
            out << "  part " << part->number << ": " << PartPlace(*part, paths) << '\n';
            inPosting[part->input] = true;
            for (const IndexedPart* same : posting.sameCopies) {
                if (same->number == part->number) {
                    out << "    the same in " << PartPlace(*same, paths) << '\n';
                    // Marked too, or a file holding nothing but spare copies would be listed below
                    // as in no posting.
                    inPosting[same->input] = true;
                }
            }
            for (const LeftOutCopy& copy : posting.leftOut) {
                if (copy.copy->number == part->number) {
                    out << "    left out, " << (copy.failedCheck ? "failed its CRC check" : "differs") << ": "
                        << PartPlace(*copy.copy, paths) << '\n';
                    inPosting[copy.copy->input] = true;
                }
            }
        }
    }
    for (std::size_t input = 0; input < paths.size(); ++input) {
        if (!inPosting[input]) {
            out << "Not in a posting: " << paths[input] << '\n';
        }
    }
    return lacking ? 1 : 0;
}

}  // namespace quenbrix
