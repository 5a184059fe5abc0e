// A DecodeView for tests: records every call in order and answers the save question from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "run/decode_view.h"

namespace quenbrix::test {

class RecordingView final : public DecodeView {
public:
    // Every call as one text: "line: ...", "status: ...", "max: N", "pos: N", "elapsed: ...",
    // "remaining: ...", "bytes: N", "ask: FILTER => PROPOSAL", "message: ...", "process", "restore".
    std::vector<std::string> calls;

    // Answers for AskSaveName, used in order; nullopt refuses. Asking with no answer left refuses too
    // and is recorded as unexpected.
    std::deque<std::optional<std::string>> saveAnswers;
    int unexpectedQuestions = 0;

    void AppendStatusLine(std::string_view line) override { Record("line: ", line); }
    void SetStatusText(std::string_view text) override { Record("status: ", text); }
    void SetGaugeMaximum(std::int64_t maximum) override;
    std::int64_t GaugeMaximum() const override { return m_maximum; }
    void SetGaugePosition(std::int64_t position) override;
    void SetElapsedText(std::string_view text) override { Record("elapsed: ", text); }
    void SetRemainingText(std::string_view text) override { Record("remaining: ", text); }
    void SetBytesRead(std::int64_t bytes) override { Record("bytes: ", std::to_string(bytes)); }
    std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) override;
    void ShowMessage(std::string_view text) override { Record("message: ", text); }
    void ProcessMessages() override { calls.emplace_back("process"); }
    void RestoreIfMinimised() override { calls.emplace_back("restore"); }

    // The calls that start with `prefix`, with the prefix removed.
    std::vector<std::string> Only(std::string_view prefix) const;
    std::vector<std::string> StatusLines() const { return Only("line: "); }
    std::vector<std::string> Messages() const { return Only("message: "); }
    int Count(std::string_view call) const;
    // The gauge position the view holds now (positions outside 0..maximum are ignored, as a gauge does).
    std::int64_t GaugePosition() const { return m_position; }

private:
    void Record(std::string_view kind, std::string_view text);

    std::int64_t m_maximum = 0;
    std::int64_t m_position = 0;
};

}  // namespace quenbrix::test
