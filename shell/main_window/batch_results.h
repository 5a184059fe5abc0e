// BatchResults: what a batch of the window has done, input by input: the files each one wrote and the
// problems met on the way (every message and notice of its run), for the status bar's summaries and
// the results view.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace quenbrix {

struct WrittenFile {
    // The file's full path, as bytes.
    std::string path;
    std::int64_t bytes = 0;
};

struct InputResult {
    // The input's name as it was queued, as bytes.
    std::string input;
    std::vector<WrittenFile> files;
    // In the order they came.
    std::vector<std::string> problems;
};

class BatchResults {
public:
    void Clear() { m_inputs.clear(); }
    // Starts the record of the next input; files and problems go to it until the next one starts.
    void BeginInput(std::string input);
    // Both are dropped when no input has begun.
    void AddFile(std::string path, std::int64_t bytes);
    void AddProblem(std::string text);

    const std::vector<InputResult>& Inputs() const { return m_inputs; }
    bool Empty() const { return m_inputs.empty(); }
    int FileCount() const;
    int ProblemCount() const;

private:
    std::vector<InputResult> m_inputs;
};

// What the status bar says when a file or a batch is done: "3 files written" or, when there were any,
// "3 files written, 1 problem: see the status list".
QString ResultsSummary(int files, int problems);

}  // namespace quenbrix
