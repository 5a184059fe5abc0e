// The decoding engine's only way to the user: the operations a main window (or a console, or a test)
// offers to a decode run. Every call comes from the thread that runs the decode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenbrix {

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

    // Texts of the elapsed and remaining time labels ("HH:MM:SS").
    virtual void SetElapsedText(std::string_view text) = 0;
    virtual void SetRemainingText(std::string_view text) = 0;

    // For an input whose size is not known (a pipe): the input bytes read so far, shown in place of the
    // gauge's percentage and of the remaining time. A run calls it instead of SetGaugeMaximum,
    // SetGaugePosition and SetRemainingText; the next SetGaugeMaximum shows percentages again.
    virtual void SetBytesRead(std::int64_t bytes) = 0;

    // Asks the user for another name because `proposal` already exists. `filter` holds label and pattern
    // pairs joined by "|". Returns the confirmed full file name, or nothing when the user refused.
    virtual std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) = 0;

    // Shows a message with one OK button and returns once the user has closed it.
    virtual void ShowMessage(std::string_view text) = 0;

    // Handles whatever user input and repaints are waiting, then returns without waiting for more.
    virtual void ProcessMessages() = 0;

    // Brings the program back from a minimised state; does nothing otherwise.
    virtual void RestoreIfMinimised() = 0;
};

}  // namespace quenbrix
