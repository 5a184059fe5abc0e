// Runs the console program's whole behaviour in memory, as its tests do.
#pragma once

#include <string>
#include <vector>

namespace quenbrix::test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// RunCli on `args` with `input` as standard input, on the real file system and a FakeClock that does
// not tick; the two flags say whether standard input and standard error are terminals.
CliRun RunCliInMemory(const std::vector<std::string>& args, const std::string& input = {},
                      bool stdinTerminal = false, bool stderrTerminal = false);

}  // namespace quenbrix::test
