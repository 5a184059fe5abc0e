#include "run_cli.h"

#include <algorithm>
#include <ostream>

#include "console_input.h"
#include "quenbrix_version.h"
#include "uu_decode.h"

namespace quenbrix {

namespace {

constexpr std::string_view kHelp =
    "Decodes the uuencoded members of each FILE into files of their own.\n"
    "\n"
    "  -o DIR      write the members into DIR instead of each FILE's own directory\n"
    "  --join      decode all FILEs as one input, in the order given: the parts of a posting\n"
    "              split over several files (a later part alone holds no member, only data)\n"
    "  --help      show this help\n"
    "  --version   show the program's name and version\n"
    "\n"
    "A FILE named - is standard input; its members go to the current directory unless -o is given.\n"
    "Pipes, FIFOs and sockets are read to their end.\n"
    "Example: quenbrix-cli --join part1.uue part2.uue part3.uue\n"
    "\n"
    "Status and statistics lines go to standard output, messages to standard error.\n"
    "A member whose output file exists is asked about on a terminal and skipped otherwise.\n"
    "Exit status: 0 all decoded, 1 a message was shown or a member skipped, 2 usage error.\n";

struct Arguments {
    std::string destination{kDefaultDirMarker};
    std::vector<std::string> files;
    bool join = false;
};

// Whether `path` names one of this process's descriptors (/dev/stdin, /dev/fd/N, /proc/PID/fd/N), as a
// shell's <(...) does. Its directory is no place for members.
bool NamesADescriptor(std::string_view path) {
    if (path == "/dev/stdin" || path.starts_with("/dev/fd/")) {
        return true;
    }
    const std::size_t fd = path.find("/fd/");
    return path.starts_with("/proc/") && fd != std::string_view::npos && path.find('/', 6) == fd;
}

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
        } else if (arg == "--join") {
            parsed.join = true;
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

    // Standard input that carries an input cannot also answer the question about an existing file.
    if (std::find(parsed.files.begin(), parsed.files.end(), kStandardInputName) != parsed.files.end()) {
        streams.stdinIsTerminal = false;
    }
    CliView view(streams);
    ConsoleInput inputs(files, view, streams.standardInput);
    const DecodeEnv env{view, clock, inputs};
    if (parsed.join) {
        inputs.Join(parsed.files);
        parsed.files.resize(1);  // the joined input goes by its first file's name
    }
    for (const std::string& file : parsed.files) {
        // Members of standard input, and of an input named by a descriptor, go to the current
        // directory unless -o says otherwise.
        const bool here = parsed.destination == kDefaultDirMarker && NamesADescriptor(file);
        UUDecode(file, here ? std::string() : parsed.destination, env);
        view.EndFile();
    }
    return view.HadTrouble() ? 1 : 0;
}

}  // namespace quenbrix
