#include "run_cli.h"

#include <algorithm>
#include <ostream>

#include "command_line.h"
#include "console_input.h"
#include "io/path_parts.h"
#include "run/uu_decode.h"

namespace quenbrix {

int RunCli(const std::vector<std::string>& args, CliStreams streams, Clock& clock, FileSystem& files) {
    CliParse parse = ParseCommandLine(args);
    if (parse.error) {
        if (!parse.error->empty()) {
            streams.err << *parse.error << '\n';
        }
        streams.err << CliUsage() << '\n';
        return 2;
    }
    CliArguments& parsed = parse.arguments;
    if (parsed.shown) {
        streams.out << *parsed.shown;
        return 0;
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
        const bool here = !parsed.destination && NamedDescriptor(file).has_value();
        const DecodeResult result =
            UUDecode(file, here ? std::optional<std::string>("") : parsed.destination, env, parsed.decode);
        view.EndFile();
        skipped = skipped || result.membersSkipped > 0;
    }
    return view.MessagesShown() || skipped ? 1 : 0;
}

}  // namespace quenbrix
