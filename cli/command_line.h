// quenbrix-cli's command line. Every option is declared once, in CliOptionTable(); the usage line, the
// help text and the parser are all made from that table, and the man page and the bash completion are
// checked against it, so an option is added by adding its entry.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli_view.h"
#include "postings/posting_plan.h"
#include "run/uu_decode.h"

namespace quenbrix {

// What the command line asks for.
struct CliArguments {
    std::optional<std::string> destination;  // none: beside each FILE
    std::string outputOption;                // DIR of -o as given
    std::vector<std::string> files;
    bool join = false;
    // Every FILE decoded alone, even where FILEs hold parts of one posting.
    bool separately = false;
    // The postings the FILEs hold are listed instead of decoded.
    bool list = false;
    PostingOptions postings;
    // How many runs may be decoded at once (-j).
    unsigned jobs = 1;
    DecodeOptions decode;
    CliViewOptions view;
    // Set by --help and --version: the text to show on standard output instead of decoding anything.
    std::optional<std::string> shown;
};

enum class CliOptionKind {
    // Shapes a decode run; shown in the usage line.
    Decode,
    // Every argument after it is a FILE ("--").
    EndOfOptions,
    // Shows a text and ends the program; the arguments after it are not looked at.
    Show,
};

struct CliOption {
    // The long form ("--long-names"); for an option with only a short form, that form ("-o").
    std::string_view name{};
    // The short form ("-q"), or empty.
    std::string_view shortName{};
    // The argument's name ("DIR"), empty for an option without one. A short form takes its argument as
    // the next command-line argument, a long form after "=" ("--existing=WHAT"). An empty argument is
    // refused.
    std::string_view argument{};
    // Every value the argument may take, in the order the help and the messages list them; empty when
    // any value will do.
    std::span<const std::string_view> choices{};
    // Why a value of the argument cannot be taken, or nothing when it can; null when any value will do.
    std::optional<std::string> (*refuse)(std::string_view value) = nullptr;
    // The help text's lines for the option, joined by "\n".
    std::string_view help{};
    CliOptionKind kind = CliOptionKind::Decode;
    // What the option does to the command line's arguments; `choice` is the argument's place among
    // `choices` (0 without choices).
    void (*apply)(CliArguments& arguments, std::string_view argument, std::size_t choice) = nullptr;
};

// Every option, in the order of the usage line and the help text.
std::span<const CliOption> CliOptionTable();

// "Usage: quenbrix-cli [-q] ... FILE..." (no line end).
const std::string& CliUsage();

// The whole --help text, the usage line first.
std::string CliHelp();

struct CliParse {
    CliArguments arguments;
    // For a command line that cannot run: what is wrong with it, as "quenbrix-cli: ..." ("" when the
    // usage line alone says it: no FILE).
    std::optional<std::string> error;
};

// Reads `args` (the arguments without the program name) in order: options (until "--") and FILEs, in
// any mix. The first option that is unknown, lacks its argument or has a value it cannot take makes the
// whole command line wrong; a Show option ends the reading. Of --join, --separately and --list
// at most one may be given.
CliParse ParseCommandLine(const std::vector<std::string>& args);

}  // namespace quenbrix
