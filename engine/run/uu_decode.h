// The decode run: one input file, read line by line, every member written to its own output file,
// progress and statistics reported through the view.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_system.h"
#include "run/clock.h"
#include "run/decode_batch.h"
#include "run/decode_view.h"

namespace quenbrix {

// Progress updates per input file.
inline constexpr int ProgressSteps = 50;

// Bytes between progress updates for an input whose size is not known.
inline constexpr std::int64_t kUnknownSizeProgressStep = 65536;

// The outside world of a run.
struct DecodeEnv {
    DecodeView& view;
    Clock& clock;
    FileSystem& files;
    // What the runs of one call share: the inputs none of them may replace, among others. Without one a
    // run protects its own input alone.
    DecodeBatch* batch = nullptr;
};

// What a run does when a member's output name is taken. Under every policy an entry that is one of the
// inputs (the run's own, or one of its batch's: the same file under any name, a hard link included) is
// never replaced: the member is skipped with a message that names the entry and the input.
enum class ExistingOutput {
    // The view's question (AskExistingFile) decides: skip, replace, rename, or a confirmed name, which
    // replaces whatever stands there; a refusal skips the member and keeps the entry. A confirmed name
    // whose entry cannot be removed (a directory among them) is kept: the member is skipped with a
    // message and the run goes on.
    Ask,
    // The member is skipped and the entry kept, without a question; a notice names the entry.
    Skip,
    // The member goes to the first free name with "~1", "~2", ... put before its extension; the
    // numbers go on from the last one the batch used for that name.
    Rename,
    // The entry is removed (a link itself, never what it points at) and a new file written. An entry
    // that cannot be removed, such as a directory (never replaced), is kept: the member is skipped with
    // a message and the run goes on.
    Replace,
};

struct DecodeOptions {
    // Members keep the names their begin lines give (LongFileName) instead of 8.3 names (MakeDosName).
    bool longNames = false;
    ExistingOutput existing = ExistingOutput::Ask;
    // The run is one of several decoded at once: its members are written in small blocks by its own
    // thread (TFileBuffer::SmallBlocks), so that the runs together hold about the memory of one.
    bool alongsideOthers = false;
};

// What a run met, for callers that report on it.
struct DecodeResult {
    // The input was found and opened.
    bool inputRead = false;
    // `begin` lines met.
    int membersBegun = 0;
    // Members closed by an `end` line.
    int membersEnded = 0;
    // Members not written because their output name was taken and kept.
    int membersSkipped = 0;
    // File names of the members written but closed by the next `begin` line or by the end of the input.
    std::vector<std::string> unended;
    // Members removed because they were not written whole (a failed block write, a stop).
    int membersRemoved = 0;
    // The view asked the run to stop: the rest of the input was not read.
    bool stopped = false;
};

// Decodes every member of `fileName` into `outputDir`, used as a plain prefix (so it normally ends in
// "/"), or without one into the input's own directory. Every failure is reported through the view and
// absorbed; the status list always ends with the statistics block, after which the view gets the
// run's notices. Output files are always created new, never truncated: an existing entry is replaced
// only under a name the user confirms (or with ExistingOutput::Replace), and never when it is an input;
// when the user refuses, the member is skipped and the entry kept. A member that could not be written
// whole (a block write failed, or the view asked to stop) is removed, with a notice. The statistics' read and
// write times are the two buffers' (TFileBuffer::IoNanos); the decode time is the rest of the run, less the
// time spent in the view's progress steps, questions and messages.
DecodeResult UUDecode(const std::string& fileName, const std::optional<std::string>& outputDir,
                      const DecodeEnv& env, const DecodeOptions& options = {});

// The message for an input that is not there (or is no file), as UUDecode shows it.
inline std::string FileNotFoundMessage(std::string_view fileName) {
    return "File: " + std::string(fileName) + " not Found.";
}

// The message for a member skipped because `path` was taken and is kept.
inline std::string KeptEntryMessage(std::string_view path) {
    return "Skipped: " + std::string(path) + " exists and was kept";
}

// The same for an entry that is the input `input`, under that name or another.
inline std::string KeptInputMessage(std::string_view path, std::string_view input) {
    return "Skipped: " + std::string(path) + " is the input " + std::string(input) + " and was kept";
}

// The reason an input at a confirmed or replaced name is not removed.
inline std::string IsInputReason(std::string_view input) {
    return "it is the input " + std::string(input);
}

// The reason the file of another member that the run is still writing is not removed.
inline constexpr char kBeingWrittenReason[] = "it is still being written";

// The notice for a member file removed because it is not whole.
inline std::string RemovedMessage(std::string_view path) {
    return std::string(path) + " was removed: it is incomplete.";
}

// A duration as "HH:MM:SS" (each field at least two digits; hours are not wrapped at a day).
std::string FormatHMS(std::int64_t nanos);

// Appends one status line per non-zero component of the duration (hours, minutes, seconds,
// milliseconds), each a 14-character label and the value. A zero duration appends nothing.
void Status_Time(DecodeView& view, std::int64_t nanos);

// A time of day in the locale's long time format (LC_TIME).
std::string FormatLongTime(const std::tm& time);

// The gauge's text value: position as a whole percentage of maximum, rounded down; 0 for a maximum of 0.
int GaugePercent(std::int64_t position, std::int64_t maximum);

// Shows position `position` of the gauge's maximum, with the elapsed time and the remaining time that
// the rate so far predicts. Does nothing for a position beyond the maximum. A negative elapsed time
// counts as 0.
void UpdateProgress(DecodeView& view, std::int64_t position, std::int64_t elapsedNanos);

// For an input whose size is not known: shows the bytes read so far and the elapsed time.
void UpdateBytesRead(DecodeView& view, std::int64_t bytes, std::int64_t elapsedNanos);

}  // namespace quenbrix
