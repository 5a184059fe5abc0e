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

// The same block as the console program prints it: every line ended by a newline.
inline std::string EmptyStatisticsText() {
    std::string text;
    for (const std::string& line : EmptyStatisticsLines()) {
        text += line + "\n";
    }
    return text;
}

}  // namespace quenbrix::test
