#include "run_cli.h"

#include <algorithm>
#include <iterator>
#include <ostream>

#include "command_line.h"
#include "console_input.h"
#include "io/path_parts.h"
#include "parallel_runs.h"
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
    // Unless told otherwise, the FILEs' headers are read for the parts of split postings.
    const bool automatic = !parsed.join && !parsed.separately;
    if (parsed.list) {
        const std::vector<IndexedPart> parts = IndexInputs(inputs, parsed.files);
        return ListPostings(streams.out, parsed.files,
                            FindPostings(inputs, parsed.files, parts, parsed.postings));
    }
    AssembledInputs assembled(inputs, view);
    const DecodeEnv env{view, clock, assembled, &batch};
    bool skipped = false;
    // `beside` is the input whose directory the members go into without -o.
    const auto outputDirFor = [&parsed](const std::string& name, const std::string& beside) {
        // Members of standard input, and of an input named by a descriptor, go to the current
        // directory unless -o says otherwise.
        const bool here = !parsed.destination && NamedDescriptor(beside).has_value();
        std::optional<std::string> outputDir = here ? std::optional<std::string>("") : parsed.destination;
        if (!outputDir && name != beside) {
            outputDir = DirectoryPart(beside);
        }
        return outputDir;
    };
    if (parsed.jobs > 1) {
        std::vector<PlannedRun> runs;
        if (automatic) {
            const std::vector<IndexedPart> parts = IndexInputs(inputs, parsed.files);
            for (PlanStep& step :
                 PlanRuns(parsed.files, FindPostings(inputs, parsed.files, parts, parsed.postings))) {
                std::move(step.runs.begin(), step.runs.end(), std::back_inserter(runs));
            }
        } else {
            for (const std::string& file : parsed.files) {
                PlannedRun& run = runs.emplace_back();
                run.name = file;
                run.besideInput = file;
            }
        }
        const ParallelRunsEnv parallel{
            .view = view,
            .clock = clock,
            .inTurnFiles = assembled,
            .batch = batch,
            .files = files,
            .outputDir = outputDirFor,
            .options = parsed.decode,
            .before =
                [&assembled](PlannedRun& run) {
                    if (!run.pieces.empty()) {
                        assembled.Assemble(run.name, run.pieces);
                    }
                },
            .after = [&assembled](PlannedRun& run) { assembled.Forget(run.name); },
        };
        skipped = DecodeRunsAtOnce(runs, parsed.jobs, parallel);
        return view.MessagesShown() || skipped ? 1 : 0;
    }
    const auto decode = [&](const std::string& name, const std::string& beside) {
        const DecodeResult result = UUDecode(name, outputDirFor(name, beside), env, parsed.decode);
        view.EndFile();
        skipped = skipped || result.membersSkipped > 0;
    };
    // A FILE that holds no part is decoded alone whatever the others hold: each is decoded as soon as
    // it is looked through (its run reads the descriptor the look opened), until one holds a part.
    std::size_t first = 0;
    for (; first < parsed.files.size(); ++first) {
        const std::string& file = parsed.files[first];
        std::vector<IndexedPart> parts;
        if (automatic) {
            int opened = -1;
            std::string bytes;
            const std::int64_t looked = IndexInput(inputs, file, 0, parts, nullptr, &opened, &bytes);
            assembled.Hold(file, opened, looked, std::move(bytes));
        }
        if (!parts.empty()) {
            break;
        }
        decode(file, file);
    }
    assembled.Hold({}, -1);
    // From there on the postings among the FILEs left are put together.
    const std::vector<std::string> rest(parsed.files.begin() + static_cast<std::ptrdiff_t>(first),
                                        parsed.files.end());
    const std::vector<IndexedPart> parts = IndexInputs(inputs, rest);
    for (PlanStep& step : PlanRuns(rest, FindPostings(inputs, rest, parts, parsed.postings))) {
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
