/*
 * Turns the program's arguments into a CliArguments, and composes the usage line and the help, all
 * from the one table kOptions, so that an option added there is parsed and documented at once.
 * Parsing goes left to right: an argument is split into name and value, looked up, its value
 * checked, and the table entry's apply then writes into the arguments. The checks come before
 * apply because the apply functions rely on them. Conflicts between options and a lack of FILEs
 * are judged after the last argument.
 */
#include "command_line.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "quenbrix_version.h"

namespace quenbrix {

namespace {

// Used for the usage line, the version and the error prefix; kHelpEnd spells the name out in its
// examples, so a new name must be changed there too.
constexpr std::string_view kProgram = "quenbrix-cli";

// The answers of --existing=WHAT and the policy each stands for, in the same order.
constexpr std::array<std::string_view, 4> kExistingWords = {"ask", "skip", "rename", "replace"};
// The index FindChoice gives for a word picks the policy here: "rename" is at 2, which is
// ExistingOutput::Rename. A new word needs its policy at the same index, and both array sizes
// raised.
constexpr std::array<ExistingOutput, 4> kExistingPolicies = {ExistingOutput::Ask, ExistingOutput::Skip,
                                                             ExistingOutput::Rename, ExistingOutput::Replace};

constexpr std::string_view kHelpIntro =
    "Decodes the uuencoded, XX, base64 and yEnc members of each FILE, and the attachments of\n"
    "MIME messages and mailboxes, into files of their own. The parts of a posting split over\n"
    "several articles (\"holiday.zip (2/5)\" and the like, yEnc parts, MIME message/partial),\n"
    "in any order, in any number of FILEs, are put together and decoded as one input.\n";

constexpr std::string_view kHelpEnd =
    "A FILE named - is standard input; its members go to the current directory unless -o is given.\n"
    "Pipes, FIFOs and sockets are read to their end.\n"
    "Examples: quenbrix-cli -o out saved-articles/*\n"
    "          quenbrix-cli --list saved-articles/*\n"
    "          quenbrix-cli --join part1.uue part2.uue part3.uue\n"
    "\n"
    "Status and statistics lines go to standard output, messages and notices to standard error.\n"
    "A FILE in which no member begins (often a later part of a split posting) and a member\n"
    "without an end line get a notice, and so does a yEnc file that fails its size or CRC check.\n"
    "Exit status: 0 all decoded, 1 a message or notice was shown or a member skipped,\n"
    "2 usage error.\n";

// The most runs -j lets go at once: more would only share the same cores and disk.
constexpr unsigned kMaxJobs = 64;

// The number of -j N, or nothing when N is not a whole number from 1 to kMaxJobs.
std::optional<unsigned> JobCount(std::string_view value) {
    // Starting from 0 lets an empty value fail the range check at the end.
    unsigned count = 0;
    for (const char c : value) {
        // The size is tested before the multiplication, so the count can't overflow however many
        // digits come: it is at most 64 when multiplied, hence at most 649 afterwards. "1000" is
        // refused at its fourth digit, when the count stands at 100.
        if (c < '0' || c > '9' || count > kMaxJobs) {
            return std::nullopt;
        }
        count = count * 10 + static_cast<unsigned>(c - '0');
    }
    // Catches what the loop lets through: an empty value, "0", and a number that passes the limit
    // with its last digit, such as "65". Leading zeros do no harm: "007" gives 7.
    if (count < 1 || count > kMaxJobs) {
        return std::nullopt;
    }
    return count;
}

// The column at which the options' help texts begin.
constexpr std::size_t kHelpColumn = 20;

// Every option, in the order of the usage line and the help.
const CliOption kOptions[] = {
    {.name = "--quiet",
     .shortName = "-q",
     .help = "no status or statistics lines on standard output",
     .apply = [](CliArguments& parsed, std::string_view, std::size_t) { parsed.view.quiet = true; }},
    {.name = "--long-names",
     .help = "keep each member's own name (made safe) instead of an 8.3 name",
     .apply = [](CliArguments& parsed, std::string_view, std::size_t) { parsed.decode.longNames = true; }},
    {.name = "--existing",
     .argument = "WHAT",
     .choices = kExistingWords,
     .help = "when a member's output file exists: ask (on a terminal, else skip),\n"
             "skip (keep the file, skip the member), rename (write NAME~1.EXT,\n"
             "NAME~2.EXT, ...), replace (remove it, a link itself, and write a new\n"
             "file; a directory is never replaced). Default: ask",
     .apply = [](CliArguments& parsed, std::string_view,
                 std::size_t choice) { parsed.decode.existing = kExistingPolicies[choice]; }},
    {.name = "-o",
     .argument = "DIR",
     .help = "write the members into DIR instead of each FILE's own directory",
     .apply =
         [](CliArguments& parsed, std::string_view dir, std::size_t) {
             // outputOption keeps the directory as it was typed, while destination gets a closing
             // slash: "out" becomes "out/", and "/" stays as it is. Calling back() needs a value
             // that is not empty, which ParseCommandLine ensures before apply. A repeated -o
             // replaces the earlier one.
             parsed.outputOption = dir;
             parsed.destination = parsed.outputOption;
             if (parsed.destination->back() != '/') {
                 *parsed.destination += '/';
             }
         }},
    {.name = "--join",
     .help = "decode all FILEs as one input, in the order given: the parts of a posting\n"
             "split over several files (a later part alone holds no member, only data)",
     .apply = [](CliArguments& parsed, std::string_view, std::size_t) { parsed.join = true; }},
    {.name = "--separately",
     .help = "decode every FILE alone, even where FILEs hold the parts of one posting",
     .apply = [](CliArguments& parsed, std::string_view, std::size_t) { parsed.separately = true; }},
    {.name = "--list",
     .help = "list the postings the FILEs hold, their parts and what is missing,\n"
             "and decode nothing",
     .apply = [](CliArguments& parsed, std::string_view, std::size_t) { parsed.list = true; }},
    {.name = "--incomplete",
     .help = "write a yEnc posting with parts missing all the same: every part present\n"
             "at its place, zeros in the gaps (what repair tools such as par2 take)",
     .apply = [](CliArguments& parsed, std::string_view, std::size_t) { parsed.postings.incomplete = true; }},
    {.name = "--jobs",
     .shortName = "-j",
     .argument = "N",
     .refuse = [](std::string_view value) -> std::optional<std::string> {
         // Nothing means that the value is accepted. A returned reason is put after the option's
         // name, as in "-j: '0' is not a number from 1 to 64". Since this runs before apply, the
         // fallback of 1 there does not come into play in ParseCommandLine.
         if (JobCount(value)) {
             return std::nullopt;
         }
         return "'" + std::string(value) + "' is not a number from 1 to " + std::to_string(kMaxJobs);
     },
     .help = "decode up to N FILEs at once (default 1); their lines, messages and\n"
             "questions still come in the order of the FILEs, and a name taken\n"
             "is decided as it would be one FILE after the other",
     .apply = [](CliArguments& parsed, std::string_view value,
                 std::size_t) { parsed.jobs = JobCount(value).value_or(1); }},
    {.name = "--",
     .help = "end of the options: every argument after it is a FILE",
     .kind = CliOptionKind::EndOfOptions},
    {.name = "--help",
     .shortName = "-h",
     .help = "show this help",
     .kind = CliOptionKind::Show,
     .apply = [](CliArguments& parsed, std::string_view, std::size_t) { parsed.shown = CliHelp(); }},
    {.name = "--version",
     .help = "show the program's name and version",
     .kind = CliOptionKind::Show,
     .apply = [](CliArguments& parsed, std::string_view,
                 std::size_t) { parsed.shown = std::string(kProgram) + ' ' + std::string(kVersion) + '\n'; }},
};

// `name` with the option's argument as the usage line and the help show it.
std::string Form(const CliOption& option, std::string_view name) {
    std::string form(name);
    if (!option.argument.empty()) {
        // Gives "--existing=WHAT" but "-o DIR", the same two ways in which ParseCommandLine
        // accepts an argument.
        form += name.starts_with("--") ? '=' : ' ';
        form += option.argument;
    }
    return form;
}

const CliOption* FindOption(std::string_view name) {
    for (const CliOption& option : kOptions) {
        // Names must match whole, so neither "--quie" nor "-j4" is found. Without the test for an
        // empty shortName, an empty name would match an option that has no short form.
        if (name == option.name || (!option.shortName.empty() && name == option.shortName)) {
            return &option;
        }
    }
    return nullptr;
}

// The place of `value` among `choices`; nothing when it is none of them.
std::optional<std::size_t> FindChoice(std::span<const std::string_view> choices, std::string_view value) {
    const auto found = std::find(choices.begin(), choices.end(), value);
    if (found == choices.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - choices.begin());
}

}  // namespace

std::span<const CliOption> CliOptionTable() {
    return kOptions;
}

const std::string& CliUsage() {
    // Built at the first call and kept, so the returned reference stays valid for later callers.
    static const std::string usage = [] {
        std::string line = "Usage: " + std::string(kProgram);
        for (const CliOption& option : kOptions) {
            // The entries "--", "--help" and "--version" set another kind and so stay out of the
            // usage line. The others appear in their short form where they have one, such as "[-j
            // N]".
            if (option.kind == CliOptionKind::Decode) {
                line += " [" + Form(option, option.shortName.empty() ? option.name : option.shortName) + "]";
            }
        }
        return line + " FILE...";
    }();
    return usage;
}

std::string CliHelp() {
    std::string help = CliUsage() + "\n\n" + std::string(kHelpIntro) + '\n';
    for (const CliOption& option : kOptions) {
        std::string forms = Form(option, option.name);
        if (!option.shortName.empty()) {
            forms = Form(option, option.shortName) + ", " + forms;
        }
        std::string_view text = option.help;
        std::string indent = "  " + forms;
        for (;;) {
            // Pads to column 20, or by one space when the forms reach that far. "  -q, --quiet"
            // has 13 characters and gets 7 spaces. For the further lines of a text the indent has
            // been cleared, so the same statement yields 20 spaces.
            indent.resize(std::max(kHelpColumn, indent.size() + 1), ' ');
            const std::size_t end = text.find('\n');
            help += indent + std::string(text.substr(0, end)) + '\n';
            // Must come before the prefix is removed: npos + 1 wraps to 0, so nothing would be
            // removed and the last line would repeat without end.
            if (end == std::string_view::npos) {
                break;
            }
            text.remove_prefix(end + 1);
            indent.clear();
        }
    }
    return help + '\n' + std::string(kHelpEnd);
}

// The program's own name must not be in `args`, as the first element is already read as an option
// or a FILE.
CliParse ParseCommandLine(const std::vector<std::string>& args) {
    CliParse parse;
    CliArguments& parsed = parse.arguments;
    // Returns a copy of the result with the error set; what earlier options and FILEs have filled
    // in stays in it.
    const auto fail = [&parse](std::string_view what) {
        parse.error = std::string(kProgram) + ": " + std::string(what);
        return parse;
    };
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so counts as a FILE, as does an empty
        // argument. FILEs and options may be mixed until "--" is met.
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            parsed.files.push_back(arg);
            continue;
        }
        // A long form carries its argument after "="; a short one has it as the next argument.
        std::string_view name = arg;
        std::optional<std::string_view> value;
        // Splits at the first "=", so a value may hold further ones. A short option is not split:
        // "-o=out" is looked up whole and is unknown.
        if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const CliOption* option = FindOption(name);
        if (option == nullptr) {
            return fail("unknown option " + std::string(name));
        }
        const std::string prefix = std::string(name) + ": ";
        // Tests whether a value was given, not whether it has text, so "--quiet=" is refused as
        // well.
        if (option->argument.empty() && value) {
            return fail(prefix + "takes no argument");
        }
        // The next argument is taken whatever it looks like, even with a leading dash. A long name
        // does not take it: "--jobs 4" ends in "missing N", as does "-j" at the end of the line.
        if (!option->argument.empty() && !name.starts_with("--") && i + 1 < args.size()) {
            value = args[++i];
        }
        if (!option->argument.empty() && !value) {
            return fail(prefix + "missing " + std::string(option->argument));
        }
        std::size_t choice = 0;
        if (!option->choices.empty()) {
            // Reading the value here relies on a rule for the table: an entry with choices, or
            // with a refuse function, must also name an argument, because that is what makes the
            // check above demand a value.
            const std::optional<std::size_t> found = FindChoice(option->choices, *value);
            if (!found) {
                std::string list;
                for (const std::string_view word : option->choices) {
                    list += (list.empty() ? "" : ", ") + std::string(word);
                }
                return fail(prefix + "'" + std::string(*value) + "' is not one of " + list);
            }
            choice = *found;
        } else if (value && value->empty()) {
            return fail(prefix + std::string(option->argument) + " is empty");
        } else if (option->refuse != nullptr) {
            if (const std::optional<std::string> reason = option->refuse(*value)) {
                return fail(prefix + *reason);
            }
        }
        // This entry sets no apply, so it has to branch off before the call below.
        if (option->kind == CliOptionKind::EndOfOptions) {
            optionsDone = true;
            continue;
        }
        // Options take effect in the order given, so with "-j 2 -j 4" the count is 4. An option
        // without an argument gets an empty view, and one without choices gets choice 0.
        option->apply(parsed, value.value_or(std::string_view()), choice);
        // Ends the parse at once: "--help" needs no FILE, and neither later arguments nor
        // conflicts among the earlier ones are looked at. An error in an earlier argument still
        // comes first.
        if (option->kind == CliOptionKind::Show) {
            return parse;
        }
    }
    // Each says what is done with postings: at most one of them.
    std::string ways;
    for (const auto& [given, name] :
         {std::pair{parsed.join, "--join"}, std::pair{parsed.separately, "--separately"},
          std::pair{parsed.list, "--list"}}) {
        // `ways` holds the name of the option found so far. With --list and --join given, it is
        // "--join" when --list is reached, so the message names them in the order of this loop,
        // not as typed.
        if (given && !ways.empty()) {
            return fail(ways + " and " + name + " exclude each other");
        }
        ways = given ? name : ways;
    }
    // Tested last, so that a more specific error, such as two options that exclude each other, is
    // reported ahead of the lack of a FILE.
    if (parsed.files.empty()) {
        parse.error = "";
    }
    return parse;
}

}  // namespace quenbrix
