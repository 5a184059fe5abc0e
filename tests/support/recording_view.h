// A DecodeView for tests: records every call in order and answers the save question from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "run/decode_view.h"
#include "run/uu_decode.h"

namespace quenbrix::test {

class RecordingView final : public DecodeView {
public:
    // Every call as one text: "line: ...", "status: ...", "max: N", "pos: N", "elapsed: HH:MM:SS",
    // "remaining: HH:MM:SS" (as FormatHMS shows the durations), "bytes: N", "ask: FILTER => PROPOSAL",
    // "message: ...", "notice: ...", "written: PATH, N bytes", "process", "restore".
    std::vector<std::string> calls;

    // Answers for AskSaveName, used in order; nullopt refuses. Asking with no answer left refuses too
    // and is recorded as unexpected.
    std::deque<std::optional<std::string>> saveAnswers;
    int unexpectedQuestions = 0;

    // StopRequested answers yes from its `stopAt`-th call on (0: never); the calls are counted.
    int stopAt = 0;
    int stopQuestions = 0;

    void AppendStatusLine(std::string_view line) override { Record("line: ", line); }
    void SetStatusText(std::string_view text) override { Record("status: ", text); }
    void SetGaugeMaximum(std::int64_t maximum) override;
    std::int64_t GaugeMaximum() const override { return m_maximum; }
    void SetGaugePosition(std::int64_t position) override;
    void SetElapsedTime(std::int64_t nanos) override { Record("elapsed: ", FormatHMS(nanos)); }
    void SetRemainingTime(std::int64_t nanos) override { Record("remaining: ", FormatHMS(nanos)); }
    void SetBytesRead(std::int64_t bytes) override { Record("bytes: ", std::to_string(bytes)); }
    std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) override;
    void ShowMessage(std::string_view text) override { Record("message: ", text); }
    void ShowNotice(std::string_view text) override { Record("notice: ", text); }
    void MemberWritten(std::string_view path, std::int64_t bytes) override;
    void ProcessMessages() override { calls.emplace_back("process"); }
    void RestoreIfMinimised() override { calls.emplace_back("restore"); }
    bool StopRequested() override { return ++stopQuestions >= stopAt && stopAt > 0; }
    // What WantsProgressSteps answers.
    bool wantsSteps = true;
    bool WantsProgressSteps() const override { return wantsSteps; }

    // The calls that start with `prefix`, with the prefix removed.
    std::vector<std::string> Only(std::string_view prefix) const;
    std::vector<std::string> StatusLines() const { return Only("line: "); }
    std::vector<std::string> Messages() const { return Only("message: "); }
    std::vector<std::string> Notices() const { return Only("notice: "); }
    int Count(std::string_view call) const;
    // The gauge position the view holds now (positions outside 0..maximum are ignored, as a gauge does).
    std::int64_t GaugePosition() const { return m_position; }

private:
    void Record(std::string_view kind, std::string_view text);

    std::int64_t m_maximum = 0;
    std::int64_t m_position = 0;
};

}  // namespace quenbrix::test
