// quenbrix-cli's whole behaviour, apart from the process's own streams, so tests can run it in memory.
#pragma once

#include <string>
#include <vector>

#include "cli_view.h"
#include "io/file_system.h"
#include "run/clock.h"

namespace quenbrix {

inline constexpr std::string_view kCliUsage =
    "Usage: quenbrix-cli [-q] [--long-names] [--existing=WHAT] [-o DIR] [--join] FILE...";

// Decodes every FILE of `args` (the arguments without the program name) in order, or with --join all of
// them as one input ("-" is standard input), then notes a FILE in which no member began and every member
// written without an end line. Returns 0 when no message or notice was shown and no member skipped, 1
// otherwise, 2 for a usage error (also for an -o DIR that is not a directory, found before anything is
// decoded).
int RunCli(const std::vector<std::string>& args, CliStreams streams, Clock& clock, FileSystem& files);

}  // namespace quenbrix
