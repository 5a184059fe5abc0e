/*
 * Keeps a batch's record as a list in which only the last input grows: BeginInput appends an
 * entry, and files and problems go to it. The counts are summed afresh from the list at each call,
 * and ResultsSummary words such counts for the user.
 */
#include "main_window/batch_results.h"

#include <utility>

namespace quenbrix {

void BatchResults::BeginInput(std::string input) {
    m_inputs.push_back({std::move(input), {}, {}});
}

void BatchResults::AddFile(std::string path, std::int64_t bytes) {
    // Calling back() on an empty vector would be undefined behaviour.
    if (!m_inputs.empty()) {
        m_inputs.back().files.push_back({std::move(path), bytes});
    }
}

void BatchResults::AddProblem(std::string text) {
    if (!m_inputs.empty()) {
        m_inputs.back().problems.push_back(std::move(text));
    }
}

int BatchResults::FileCount() const {
    std::size_t count = 0;
    for (const InputResult& input : m_inputs) {
        count += input.files.size();
    }
    return static_cast<int>(count);
}

int BatchResults::ProblemCount() const {
    std::size_t count = 0;
    for (const InputResult& input : m_inputs) {
        count += input.problems.size();
    }
    return static_cast<int>(count);
}

QString ResultsSummary(int files, int problems) {
    QString text = files == 0   ? QStringLiteral("No file written")
                   : files == 1 ? QStringLiteral("1 file written")
                                : QStringLiteral("%1 files written").arg(files);
    // No files and one problem give "No file written, 1 problem: see the status list".
    if (problems > 0) {
        text += problems == 1 ? QStringLiteral(", 1 problem") : QStringLiteral(", %1 problems").arg(problems);
        text += QStringLiteral(": see the status list");
    }
    return text;
}

}  // namespace quenbrix
