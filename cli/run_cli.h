// quenbrix-cli's whole behaviour, apart from the process's own streams, so tests can run it in memory.
#pragma once

#include <string>
#include <vector>

#include "cli_view.h"
#include "io/file_system.h"
#include "run/clock.h"

namespace quenbrix {

// Decodes every FILE of `args` (the arguments without the program name) in order, or with --join all of
// them as one input ("-" is standard input), then notes a FILE in which no member began and every member
// written without an end line. Returns 0 when no message or notice was shown and no member skipped, 1
// otherwise, 2 for a usage error (also for an -o DIR that is not a directory, found before anything is
// decoded). A usage error is told on standard error: what is wrong (an unknown option, a missing or bad
// argument), then the usage line.
int RunCli(const std::vector<std::string>& args, CliStreams streams, Clock& clock, FileSystem& files);

}  // namespace quenbrix
