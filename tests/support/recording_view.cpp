/*
 * Turns the calls of a run into texts in one ordered list, which Only and Count then search. The
 * gauge keeps its own state beside the list, and save questions use up the scripted answers from
 * the front.
 */
#include "recording_view.h"

#include <algorithm>

namespace quenbrix::test {

void RecordingView::Record(std::string_view kind, std::string_view text) {
    calls.push_back(std::string(kind) + std::string(text));
}

void RecordingView::SetGaugeMaximum(std::int64_t maximum) {
    m_maximum = maximum;
    Record("max: ", std::to_string(maximum));
}

// The call is recorded even when the position is out of range; only the held position stays as it
// was.
void RecordingView::SetGaugePosition(std::int64_t position) {
    Record("pos: ", std::to_string(position));
    if (position >= 0 && position <= m_maximum) {
        m_position = position;
    }
}

void RecordingView::MemberWritten(std::string_view path, std::int64_t bytes) {
    Record("written: ", std::string(path) + ", " + std::to_string(bytes) + " bytes");
}

std::optional<std::string> RecordingView::AskSaveName(std::string_view filter, std::string_view proposal) {
    Record("ask: ", std::string(filter) + " => " + std::string(proposal));
    // An empty script counts as unexpected, while a scripted nullopt is a planned refusal.
    if (saveAnswers.empty()) {
        ++unexpectedQuestions;
        return std::nullopt;
    }
    std::optional<std::string> answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

std::vector<std::string> RecordingView::Only(std::string_view prefix) const {
    std::vector<std::string> result;
    for (const std::string& call : calls) {
        if (call.compare(0, prefix.size(), prefix) == 0) {
            result.push_back(call.substr(prefix.size()));
        }
    }
    return result;
}

// Compares whole texts, unlike Only, which matches a prefix.
int RecordingView::Count(std::string_view call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

}  // namespace quenbrix::test
