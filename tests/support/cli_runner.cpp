/*
 * Calls RunCli with string streams in place of the console and gathers its status and both output
 * texts into one value.
 */
#include "cli_runner.h"

#include <sstream>

#include "fake_clock.h"
#include "io/file_system.h"
#include "run_cli.h"

namespace quenbrix::test {

CliRun RunCliInMemory(const std::vector<std::string>& args, const std::string& input, bool stdinTerminal,
                      bool stderrTerminal, int standardInput) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    FakeClock clock;
    PosixFileSystem files;
    CliRun run;
    run.status = RunCli(args, {out, err, in, stdinTerminal, stderrTerminal, standardInput}, clock, files);
    // Copied only after RunCli has returned, so the texts hold everything it wrote.
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace quenbrix::test
