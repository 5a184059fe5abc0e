#include <unistd.h>

#include <clocale>
#include <iostream>

#include "run_cli.h"
#include "signal_cleanup.h"

int main(int argc, char** argv) {
    // Only the time of day (strftime %X) depends on the locale; taking the other categories too would
    // read a dozen locale files at every start.
    std::setlocale(LC_TIME, "");
    quenbrix::InstallSignalCleanup();
    const std::vector<std::string> args(argv + 1, argv + argc);
    quenbrix::SystemClock clock;
    return quenbrix::RunCli(args, {std::cout, std::cerr, std::cin, isatty(0) == 1, isatty(2) == 1, 0}, clock,
                            quenbrix::DefaultFileSystem());
}
