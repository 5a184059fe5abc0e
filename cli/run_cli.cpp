#include "run_cli.h"

#include <algorithm>
#include <ostream>

#include "console_input.h"
#include "quenbrix_version.h"
#include "run/uu_decode.h"

namespace quenbrix {

namespace {

constexpr std::string_view kHelp =
    "Decodes the uuencoded members of each FILE into files of their own.\n"
    "\n"
    "  -o DIR            write the members into DIR instead of each FILE's own directory\n"
    "  --join            decode all FILEs as one input, in the order given: the parts of a posting\n"
    "                    split over several files (a later part alone holds no member, only data)\n"
    "  --long-names      keep each member's own name (made safe) instead of an 8.3 name\n"
    "  --existing=WHAT   when a member's output file exists: ask (on a terminal, else skip),\n"
    "                    skip (keep the file, skip the member), rename (write NAME~1.EXT,\n"
    "                    NAME~2.EXT, ...), replace (remove it, a link itself, and write a new\n"
    "                    file; a directory is never replaced). Default: ask\n"
    "  -q, --quiet       no status or statistics lines on standard output\n"
    "  --help            show this help\n"
    "  --version         show the program's name and version\n"
    "\n"
    "A FILE named - is standard input; its members go to the current directory unless -o is given.\n"
    "Pipes, FIFOs and sockets are read to their end.\n"
    "Example: quenbrix-cli --join part1.uue part2.uue part3.uue\n"
    "\n"
    "Status and statistics lines go to standard output, messages and notices to standard error.\n"
    "A FILE in which no member begins (often a later part of a split posting) and a member\n"
    "without an end line get a notice.\n"
    "Exit status: 0 all decoded, 1 a message or notice was shown or a member skipped,\n"
    "2 usage error.\n";

struct Arguments {
    std::optional<std::string> destination;  // none: beside each FILE
    std::string outputOption;                // DIR of -o as given
    std::vector<std::string> files;
    bool join = false;
    DecodeOptions decode;
    CliViewOptions view;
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

// The answer to a member whose output exists, from the WHAT of --existing=WHAT.
bool ParseExisting(std::string_view what, Arguments& parsed) {
    parsed.view.neverAsk = what != "ask";
    if (what == "ask" || what == "skip") {
        parsed.decode.existing = ExistingOutput::Ask;  // a question the view asks or refuses at once
    } else if (what == "rename") {
        parsed.decode.existing = ExistingOutput::Rename;
    } else if (what == "replace") {
        parsed.decode.existing = ExistingOutput::Replace;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, CliStreams streams, Clock& clock, FileSystem& files) {
    Arguments parsed;
    bool optionsDone = false;
    constexpr std::string_view kExisting = "--existing=";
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
            parsed.outputOption = args[++i];
            parsed.destination = parsed.outputOption;
            if (parsed.destination->back() != '/') {
                *parsed.destination += '/';
            }
        } else if (arg == "--long-names") {
            parsed.decode.longNames = true;
        } else if (arg == "-q" || arg == "--quiet") {
            parsed.view.quiet = true;
        } else if (arg.compare(0, kExisting.size(), kExisting) != 0 ||
                   !ParseExisting(std::string_view(arg).substr(kExisting.size()), parsed)) {
            return UsageError(streams.err);
        }
    }
    if (parsed.files.empty()) {
        return UsageError(streams.err);
    }
    // Checked once up front: otherwise every member would fail with a message of its own.
    if (!parsed.outputOption.empty() && files.Lookup(parsed.outputOption, true) != EntryKind::Directory) {
        streams.err << "quenbrix-cli: " << parsed.outputOption << ": not a directory\n";
        return 2;
    }

    // Standard input that carries an input cannot also answer the question about an existing file.
    if (std::find(parsed.files.begin(), parsed.files.end(), kStandardInputName) != parsed.files.end()) {
        streams.stdinIsTerminal = false;
    }
    CliView view(streams, parsed.view);
    ConsoleInput inputs(files, view, streams.standardInput);
    const DecodeEnv env{view, clock, inputs};
    if (parsed.join) {
        inputs.Join(parsed.files);
        parsed.files.resize(1);  // the joined input goes by its first file's name
    }
    bool skipped = false;
    for (const std::string& file : parsed.files) {
        // Members of standard input, and of an input named by a descriptor, go to the current
        // directory unless -o says otherwise.
        const bool here = !parsed.destination && NamesADescriptor(file);
        const DecodeResult result =
            UUDecode(file, here ? std::optional<std::string>("") : parsed.destination, env, parsed.decode);
        view.EndFile();
        skipped = skipped || result.membersSkipped > 0;
    }
    return view.MessagesShown() || skipped ? 1 : 0;
}

}  // namespace quenbrix
