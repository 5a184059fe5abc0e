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

// RunCli on `args` with `input` as the stream that answers questions, on the real file system and a
// FakeClock that does not tick; the two flags say whether standard input and standard error are
// terminals. `standardInput` is the descriptor the input "-" reads (-1: none).
CliRun RunCliInMemory(const std::vector<std::string>& args, const std::string& input = {},
                      bool stdinTerminal = false, bool stderrTerminal = false, int standardInput = -1);

}  // namespace quenbrix::test
