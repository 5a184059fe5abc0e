// The decoding engine's only way to the user: the operations a main window (or a console, or a test)
// offers to a decode run. Every call comes from the thread that runs the decode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quenbrix {

// What the user decided about a member whose output name is taken.
struct ExistingFileAnswer {
    enum class Action {
        Skip,     // the entry is kept and the member's data passed over
        Replace,  // the entry is removed for the member
        Rename,   // the member goes to the free numbered name it was offered
        SaveAs,   // the member goes to `name`
    };
    Action action = Action::Skip;
    // For SaveAs: the confirmed full file name; an empty name skips.
    std::string name;
};

class DecodeView {
public:
    virtual ~DecodeView() = default;

    // Adds one line at the end of the status list; earlier lines stay, nothing is sorted.
    virtual void AppendStatusLine(std::string_view line) = 0;

    // Replaces the status-bar text.
    virtual void SetStatusText(std::string_view text) = 0;

    // The gauge's maximum. GaugeMaximum returns the value last set (0 before any).
    virtual void SetGaugeMaximum(std::int64_t maximum) = 0;
    virtual std::int64_t GaugeMaximum() const = 0;

    // Takes the position only when 0 <= position <= maximum; otherwise the gauge keeps its old one.
    virtual void SetGaugePosition(std::int64_t position) = 0;

    // The run's elapsed time and the time it still expects to need, in nanoseconds (never negative),
    // for the two time labels. A view formats them (FormatHMS) only when it draws them: a run passes
    // them at every progress step.
    virtual void SetElapsedTime(std::int64_t nanos) = 0;
    virtual void SetRemainingTime(std::int64_t nanos) = 0;

    // For an input whose size is not known (a pipe): the input bytes read so far, shown in place of the
    // gauge's percentage and of the remaining time. A run calls it instead of SetGaugeMaximum,
    // SetGaugePosition and SetRemainingTime; the next SetGaugeMaximum shows percentages again.
    virtual void SetBytesRead(std::int64_t bytes) = 0;

    // Asks the user for another name because `proposal` already exists. `filter` holds label and pattern
    // pairs joined by "|". Returns the confirmed full file name, or nothing when the user refused.
    virtual std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) = 0;

    // Asks what to do because `path` already exists: skip the member, replace the entry, write the
    // member under `renamed` (the free numbered name), or save it under a name the user picks (`filter`
    // as for AskSaveName). A view that can only ask for another name keeps this one: a confirmed name
    // saves under it, a refusal skips.
    virtual ExistingFileAnswer AskExistingFile(std::string_view filter, std::string_view path,
                                               std::string_view /*renamed*/) {
        std::optional<std::string> name = AskSaveName(filter, path);
        if (!name) {
            return {};
        }
        return {ExistingFileAnswer::Action::SaveAs, std::move(*name)};
    }

    // Shows a message with one OK button and returns once the user has closed it.
    virtual void ShowMessage(std::string_view text) = 0;

    // Something about the input that no message said but the user should know (a file in which no
    // member begins, a member cut off). A run gives its notices at the end of its closing block, after
    // the statistics lines and before RestoreIfMinimised, one call per notice.
    virtual void ShowNotice(std::string_view text) = 0;

    // A member's output file was closed without a failure: `path` as it was created, `bytes` the
    // number written to it. Not called for a member whose create, a block write or the close failed.
    virtual void MemberWritten(std::string_view path, std::int64_t bytes) = 0;

    // Handles whatever user input and repaints are waiting, then returns without waiting for more.
    virtual void ProcessMessages() = 0;

    // Brings the program back from a minimised state; does nothing otherwise.
    virtual void RestoreIfMinimised() = 0;

    // Whether the run is to make its progress steps, some fifty an input: at each it updates the gauge
    // and the two times, lets the view process pending messages and asks StopRequested. A view that
    // neither draws them nor can be asked to stop (a console whose standard error is no terminal)
    // answers false; each input's run then gives it only the gauge's maximum and position 0 at the
    // start and the full gauge with the last times at the end, so what it holds is the same.
    virtual bool WantsProgressSteps() const { return true; }

    // Whether the user asked the run to stop. Asked after each of the run's own ProcessMessages calls
    // (its progress steps); once it answers true, the run removes the member it is writing, as an
    // incomplete file, reads no more of its input and ends with its closing block.
    virtual bool StopRequested() { return false; }
};

}  // namespace quenbrix
