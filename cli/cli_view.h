// The decode run's view on a console: status lines to stdout, messages to stderr, a live progress line
// when stderr is a terminal, and the save question asked on the terminal. Standard output is not flushed
// line by line, only before each write to standard error, so the two stay in order where they meet.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "run/decode_view.h"

namespace quenbrix {

struct CliStreams {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool stdinIsTerminal = false;
    bool stderrIsTerminal = false;
    // The descriptor of standard input, which the input "-" reads; -1 for none.
    int standardInput = -1;
};

struct CliViewOptions {
    // No status lines (the statistics among them) on standard output.
    bool quiet = false;
};

class CliView final : public DecodeView {
public:
    explicit CliView(CliStreams streams, CliViewOptions options = {});

    void AppendStatusLine(std::string_view line) override;
    void SetStatusText(std::string_view text) override;
    void SetGaugeMaximum(std::int64_t maximum) override;
    std::int64_t GaugeMaximum() const override { return m_maximum; }
    void SetGaugePosition(std::int64_t position) override;
    // Formatted only where the progress line is drawn, on a terminal.
    void SetElapsedTime(std::int64_t nanos) override { m_elapsed = nanos; }
    void SetRemainingTime(std::int64_t nanos) override { m_remaining = nanos; }
    // The progress line then shows the bytes read instead of a percentage and a remaining time.
    void SetBytesRead(std::int64_t bytes) override;
    // On a terminal asks for another name (an empty answer or the end of input refuses); otherwise
    // refuses at once. The run reports a refusal as a notice that the entry was kept.
    std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) override;
    void ShowMessage(std::string_view text) override;
    // Written and counted as a message is.
    void ShowNotice(std::string_view text) override { ShowMessage(text); }
    // A status line: "PATH: N bytes", the path as the member was created.
    void MemberWritten(std::string_view path, std::int64_t bytes) override;
    // Only a terminal shows the progress line; nothing else is done at a step.
    bool WantsProgressSteps() const override { return m_io.stderrIsTerminal; }
    void ProcessMessages() override {}
    void RestoreIfMinimised() override {}

    // Removes the progress line; called when an input file is done.
    void EndFile();

    // A message (or notice) was shown.
    bool MessagesShown() const { return m_messages > 0; }

private:
    // Messages go out exactly as they stand, except that a terminal gets "?" for control characters.
    std::string ForErr(std::string_view text) const;
    // Writes `text` to standard error, after whatever standard output still holds.
    void ToErr(std::string_view text);
    void DrawProgress();
    void ClearProgress();

    CliStreams m_io;
    CliViewOptions m_options;
    std::int64_t m_maximum = 0;
    std::int64_t m_position = 0;
    // Set for an input whose size is not known.
    std::optional<std::int64_t> m_bytesRead;
    std::string m_status;
    std::int64_t m_elapsed = 0;
    std::int64_t m_remaining = 0;
    bool m_progressShown = false;
    int m_messages = 0;
};

}  // namespace quenbrix
