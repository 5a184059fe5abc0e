// The statistics block that a run appends under a FakeClock that does not tick: the clock's fixed time
// of day, and no line under any of the four durations, since every one of them is zero.
#pragma once

#include <string>
#include <vector>

namespace quenbrix::test {

inline std::vector<std::string> EmptyStatisticsLines() {
    return {
        "Start Time: 12:34:56",  "Finish Time: 12:34:56", "Application Elapsed: ",
        "  Read Time Elapsed: ", " Write Time Elapsed: ", "Decode Time Elapsed: ",
    };
}

// The same block as the console program prints it: every line ended by a newline, and `written`, the
// lines of the members written ("PATH: N bytes\n" each), between the start time and the rest.
inline std::string EmptyStatisticsText(const std::string& written = "") {
    std::string text;
    for (const std::string& line : EmptyStatisticsLines()) {
        text += line + "\n";
        if (text.size() == line.size() + 1) {
            text += written;
        }
    }
    return text;
}

// The console's line for a member written to `path` with `bytes`.
inline std::string WrittenLine(const std::string& path, std::size_t bytes) {
    return path + ": " + std::to_string(bytes) + (bytes == 1 ? " byte\n" : " bytes\n");
}

}  // namespace quenbrix::test
