// -j N: the runs of one call decoded up to N at once, with the same outcome as one after the other.
//
// Each run is decoded ahead on a worker thread into a recording of what its view was told, and the
// recordings are played to the user's view in the order of the runs, so every status line, message and
// notice comes where it would have come. What a run decides is kept the same through the names it
// creates: a run ahead creates a member file only at a name nothing stands at and no earlier run has
// taken. Should it find the name taken, by an earlier run or by an entry that was there before, it gives
// up: its files are removed and it is decoded again in its turn, after every earlier run, on the calling
// thread, where the existing-file rules (the question among them) meet exactly what they would have met.
// Should an earlier run want a name that a later run took ahead of it, the later run is stopped and
// undone the same way, and the earlier one gets the name. A run whose input is not a regular file
// (standard input, a pipe, a joined input) or is not there yet (an earlier run may make it) is decoded
// in its turn only; so is one that needs a number for a nameless mail part, which counts over the call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "io/file_system.h"
#include "postings/posting_plan.h"
#include "run/clock.h"
#include "run/decode_batch.h"
#include "run/uu_decode.h"

namespace quenbrix {

class CliView;

struct ParallelRunsEnv {
    // The user's view: runs decoded in their turn, and the recordings played to it.
    CliView& view;
    Clock& clock;
    // What a run decoded in its turn reads and writes through (the console's inputs, the postings
    // assembled), with `batch`: the call's own.
    FileSystem& inTurnFiles;
    DecodeBatch& batch;
    // The file system underneath: what a run decoded ahead reads and writes through, in a chain of its
    // own (standard input is never among those runs).
    FileSystem& files;
    // Where the members of a run go (UUDecode's outputDir), from its name and the input it goes beside.
    std::function<std::optional<std::string>(const std::string& name, const std::string& beside)> outputDir;
    DecodeOptions options;
    // Sets up `inTurnFiles` for a run decoded in its turn (assembles its pieces) and undoes that after.
    std::function<void(PlannedRun& run)> before;
    std::function<void(PlannedRun& run)> after;
};

// Decodes `runs` in order, up to `jobs` at once, each followed by its notices as the plan gives them.
// Returns whether a member was skipped.
bool DecodeRunsAtOnce(std::vector<PlannedRun>& runs, unsigned jobs, const ParallelRunsEnv& env);

}  // namespace quenbrix
