// --list: the postings that the FILEs hold, put on standard output instead of being decoded.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "postings/posting_plan.h"

namespace quenbrix {

// One block per posting: "Posting NAME: 4 of 5 parts, missing part 3 of 5", then a line for each part
// present ("  part 2: PATH"), and below it the copies of it not used; then "Not in a posting: FILE" for
// every FILE that holds no part of a posting. Returns the exit status: 1 when a posting has parts
// missing or a copy that was left out, else 0.
int ListPostings(std::ostream& out, const std::vector<std::string>& paths,
                 const std::vector<Posting>& postings);

}  // namespace quenbrix
