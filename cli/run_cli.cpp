#include "run_cli.h"

#include <algorithm>
#include <ostream>

#include "command_line.h"
#include "console_input.h"
#include "io/path_parts.h"
#include "posting_list.h"
#include "postings/assembled_input.h"
#include "postings/part_index.h"
#include "run/uu_decode.h"

namespace quenbrix {

namespace {

// "B and A are the same file" for the first part B that is the same file as an earlier part A (under
// the same name or another): joined, its text would come twice. Nothing when the parts are all
// different; a part that is not there is left to the run to report.
std::optional<std::string> RepeatedPart(const std::vector<std::string>& parts, FileSystem& files) {
    std::vector<std::pair<FileId, const std::string*>> seen;
    for (const std::string& part : parts) {
        const std::optional<FileId> id = files.Identify(part, true);
        if (!id) {
            continue;
        }
        for (const auto& [earlier, name] : seen) {
            if (earlier == *id) {
                return part + " and " + *name + " are the same file";
            }
        }
        seen.emplace_back(*id, &part);
    }
    return std::nullopt;
}

}  // namespace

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
    // No member of any FILE may replace one of the FILEs, whatever name it reaches it by.
    DecodeBatch batch;
    for (const std::string& file : parsed.files) {
        batch.AddInput(file);
    }
    if (parsed.join) {
        if (const std::optional<std::string> twice = RepeatedPart(parsed.files, inputs)) {
            streams.err << "quenbrix-cli: --join: " << *twice << '\n';
            return 2;
        }
        inputs.Join(parsed.files);
        parsed.files.resize(1);  // the joined input goes by its first file's name
    }
    // Unless told otherwise, the FILEs' headers are read first for the parts of split postings.
    std::vector<IndexedPart> parts;
    std::vector<Posting> postings;
    if (!parsed.join && !parsed.separately) {
        parts = IndexInputs(inputs, parsed.files);
        postings = FindPostings(inputs, parsed.files, parts, parsed.postings);
    }
    if (parsed.list) {
        return ListPostings(streams.out, parsed.files, postings);
    }
    AssembledInputs assembled(inputs, view);
    const DecodeEnv env{view, clock, postings.empty() ? static_cast<FileSystem&>(inputs) : assembled, &batch};
    bool skipped = false;
    // `beside` is the input whose directory the members go into without -o.
    const auto decode = [&](const std::string& name, const std::string& beside) {
        // Members of standard input, and of an input named by a descriptor, go to the current
        // directory unless -o says otherwise.
        const bool here = !parsed.destination && NamedDescriptor(beside).has_value();
        std::optional<std::string> outputDir = here ? std::optional<std::string>("") : parsed.destination;
        if (!outputDir && name != beside) {
            outputDir = DirectoryPart(beside);
        }
        const DecodeResult result = UUDecode(name, outputDir, env, parsed.decode);
        view.EndFile();
        skipped = skipped || result.membersSkipped > 0;
    };
    if (postings.empty()) {
        for (const std::string& file : parsed.files) {
            decode(file, file);
        }
        return view.MessagesShown() || skipped ? 1 : 0;
    }
    for (PlanStep& step : PlanRuns(parsed.files, postings)) {
        for (PlannedRun& run : step.runs) {
            if (run.decode && !run.pieces.empty()) {
                assembled.Assemble(run.name, std::move(run.pieces));
            }
            if (run.decode) {
                decode(run.name, run.besideInput);
            }
            assembled.Forget(run.name);
            for (const std::string& notice : run.notices) {
                view.ShowNotice(notice);
            }
        }
    }
    return view.MessagesShown() || skipped ? 1 : 0;
}

}  // namespace quenbrix
