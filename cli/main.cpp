#include <unistd.h>

#include <clocale>
#include <iostream>

#include "run_cli.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> args(argv + 1, argv + argc);
    quenbrix::SystemClock clock;
    return quenbrix::RunCli(args, {std::cout, std::cerr, std::cin, isatty(0) == 1, isatty(2) == 1, 0}, clock,
                            quenbrix::DefaultFileSystem());
}
