#include "run_cli.h"

#include <ostream>

#include "quenbrix_version.h"
#include "uu_decode.h"

namespace quenbrix {

namespace {

constexpr std::string_view kHelp =
    "Decodes the uuencoded members of each FILE into files of their own.\n"
    "\n"
    "  -o DIR      write the members into DIR instead of each FILE's own directory\n"
    "  --help      show this help\n"
    "  --version   show the program's name and version\n"
    "\n"
    "Status and statistics lines go to standard output, messages to standard error.\n"
    "A member whose output file exists is asked about on a terminal and skipped otherwise.\n"
    "Exit status: 0 all decoded, 1 a message was shown or a member skipped, 2 usage error.\n";

struct Arguments {
    std::string destination{kDefaultDirMarker};
    std::vector<std::string> files;
};

int UsageError(std::ostream& err) {
    err << kCliUsage << '\n';
    return 2;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, CliStreams streams, Clock& clock, FileSystem& files) {
    Arguments parsed;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            parsed.files.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help" || arg == "-h") {
            streams.out << kCliUsage << "\n\n" << kHelp;
            return 0;
        } else if (arg == "--version") {
            streams.out << "quenbrix-cli " << kVersion << '\n';
            return 0;
        } else if (arg == "-o" && i + 1 < args.size() && !args[i + 1].empty()) {
            parsed.destination = args[++i];
            if (parsed.destination.back() != '/') {
                parsed.destination += '/';
            }
        } else {
            return UsageError(streams.err);
        }
    }
    if (parsed.files.empty()) {
        return UsageError(streams.err);
    }

    CliView view(streams);
    const DecodeEnv env{view, clock, files};
    for (const std::string& file : parsed.files) {
        UUDecode(file, parsed.destination, env);
        view.EndFile();
    }
    return view.HadTrouble() ? 1 : 0;
}

}  // namespace quenbrix
