// quenbrix-cli's command line: what the options set, the help made from their one table, and the man
// page and the bash completion, which are written by hand and must name exactly the options the
// program takes.
#include "command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"

namespace quenbrix::test {
namespace {

TEST(CommandLine, OptionsAndFilesMayMixAndSetWhatTheySay) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        std::string destination;  // "" for none
        bool quiet = false;
        bool longNames = false;
        ExistingOutput existing = ExistingOutput::Ask;
        bool join = false;
    };
    const std::vector<Case> cases = {
        {{"a.uue"}, {"a.uue"}, ""},
        {{"-q", "--long-names", "--existing=rename", "-o", "out", "--join", "a", "b"},
         {"a", "b"},
         "out/",
         true,
         true,
         ExistingOutput::Rename,
         true},
        {{"a", "--quiet", "-o", "out/", "b", "--existing=skip"},
         {"a", "b"},
         "out/",
         true,
         false,
         ExistingOutput::Skip},
        {{"--existing=skip", "--existing=replace", "a"}, {"a"}, "", false, false, ExistingOutput::Replace},
        {{"--existing=ask", "a"}, {"a"}, ""},
        {{"-", "--", "-q", "--help", "-o"}, {"-", "-q", "--help", "-o"}, ""},
        {{"-o", "--join", "a"}, {"a"}, "--join/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " ... " + c.args.back());
        const CliParse parse = ParseCommandLine(c.args);
        ASSERT_FALSE(parse.error) << *parse.error;
        const CliArguments& parsed = parse.arguments;
        EXPECT_EQ(parsed.files, c.files);
        EXPECT_EQ(parsed.destination,
                  c.destination.empty() ? std::nullopt : std::optional<std::string>(c.destination));
        EXPECT_EQ(parsed.view.quiet, c.quiet);
        EXPECT_EQ(parsed.decode.longNames, c.longNames);
        EXPECT_EQ(parsed.decode.existing, c.existing);
        EXPECT_EQ(parsed.join, c.join);
        EXPECT_FALSE(parsed.shown);
    }
}

TEST(CommandLine, HelpAndVersionEndTheReadingWhereverTheyStand) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"a.uue", "-q", "--help", "--bogus"}}) {
        SCOPED_TRACE(args.back());
        const CliRun run = RunCliInMemory(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, CliHelp());
        EXPECT_EQ(run.err, "");
    }
    const CliParse version = ParseCommandLine({"--version", "-x"});
    EXPECT_FALSE(version.error);
    ASSERT_TRUE(version.arguments.shown);
    EXPECT_EQ(version.arguments.shown->rfind("quenbrix-cli ", 0), 0u);
}

// The option's forms as the help text shows them: "-q, --quiet", "-o DIR", "--existing=WHAT".
std::string HelpForms(const CliOption& option) {
    const auto form = [&option](std::string_view name) {
        std::string text(name);
        if (!option.argument.empty()) {
            text += (name.starts_with("--") ? "=" : " ") + std::string(option.argument);
        }
        return text;
    };
    return option.shortName.empty() ? form(option.name) : form(option.shortName) + ", " + form(option.name);
}

TEST(CommandLine, HelpShowsEveryOptionOfTheTableInItsOrderAndEveryOneIsTaken) {
    const std::string help = CliHelp();
    std::size_t from = 0;
    for (const CliOption& option : CliOptionTable()) {
        const std::string line = "\n  " + HelpForms(option) + " ";
        SCOPED_TRACE(line);
        const std::size_t at = help.find(line, from);
        ASSERT_NE(at, std::string::npos);
        from = at + line.size();
        // Every form the help shows is one the parser takes.
        for (const std::string_view name : {option.name, option.shortName}) {
            if (name.empty()) {
                continue;
            }
            std::vector<std::string> args = {std::string(name)};
            if (!option.argument.empty()) {
                // A number does for an option that checks its value (-j N), anything for the others.
                std::string value = option.refuse != nullptr ? "2" : "x";
                if (!option.choices.empty()) {
                    value = option.choices.back();
                }
                if (name.starts_with("--")) {
                    args[0] += "=" + value;
                } else {
                    args.push_back(value);
                }
            }
            args.push_back("a.uue");
            EXPECT_FALSE(ParseCommandLine(args).error) << name;
        }
    }
}

// ---- The man page and the completion, read from the source tree.

std::string SourceFile(const std::string& path) {
    return ReadFile(std::string(QUENBRIX_SOURCE_DIR) + "/" + path);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lines of the man page's section `name`, its .SH line left out.
std::vector<std::string> ManSection(const std::vector<std::string>& page, const std::string& name) {
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : page) {
        if (line.starts_with(".SH ")) {
            inside = line == ".SH " + name;
        } else if (inside) {
            section.push_back(line);
        }
    }
    return section;
}

// What a line of troff prints, near enough to read option names from it: a font macro's arguments
// (.B, .BI, .BR, .OP, ...; quoted ones whole), "\-" as "-", font changes dropped. The alternating
// macros (.BI, .BR, ...) join their arguments directly, the others with a space.
std::string TroffText(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    const bool macro = line.starts_with(".");
    std::string name;
    if (macro) {
        at = line.find(' ');
        name = line.substr(1, at == std::string::npos ? std::string::npos : at - 1);
    }
    while (at != std::string::npos && at < line.size()) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos) {
            break;
        }
        const bool quoted = line[at] == '"';
        const std::size_t end = line.find(quoted ? '"' : ' ', at + 1);
        words.push_back(line.substr(at + (quoted ? 1 : 0),
                                    (end == std::string::npos ? line.size() : end) - at - (quoted ? 1 : 0)));
        at = end == std::string::npos ? end : end + 1;
    }
    const bool alternating = macro && name.size() == 2 && name != "OP";
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() || alternating ? "" : " ") + word;
    }
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\-") == 0) {
            plain += '-';
            ++i;
        } else if (text.compare(i, 2, "\\f") == 0) {
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// The words of `text` that start with "-", each cut at its "=".
std::set<std::string> OptionWords(const std::string& text) {
    std::set<std::string> found;
    std::string word;
    for (const char c : text + " ") {
        if (c == ' ' || c == '[' || c == ']' || c == '|' || c == ',') {
            if (word.starts_with("-")) {
                found.insert(word.substr(0, word.find('=')));
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return found;
}

std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.insert(word);
    }
    return words;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST(ManPage, ItsOptionsAreTheProgramsInTheOrderOfTheHelp) {
    const std::vector<std::string> page = Lines(SourceFile("docs/man/quenbrix-cli.1.in"));
    // Each .TP paragraph of OPTIONS: its tag line and its body.
    std::vector<std::string> tags;
    std::vector<std::string> bodies;
    const std::vector<std::string> options = ManSection(page, "OPTIONS");
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == ".TP" && i + 1 < options.size()) {
            tags.push_back(TroffText(options[++i]));
            bodies.emplace_back();
        } else if (!bodies.empty()) {
            bodies.back() += TroffText(options[i]) + ' ';
        }
    }
    std::vector<std::string> expected;
    for (const CliOption& option : CliOptionTable()) {
        expected.push_back(Lower(HelpForms(option)));  // the page puts arguments in lower-case italics
    }
    EXPECT_EQ(tags, expected);

    // Every value an option takes is named in its paragraph.
    const std::span<const CliOption> table = CliOptionTable();
    for (std::size_t i = 0; i < table.size() && i < bodies.size(); ++i) {
        std::string letters = bodies[i];
        std::replace_if(
            letters.begin(), letters.end(), [](char c) { return c < 'a' || c > 'z'; }, ' ');
        const std::set<std::string> words = Words(letters);
        for (const std::string_view choice : table[i].choices) {
            EXPECT_EQ(words.count(std::string(choice)), 1u) << table[i].name << " " << choice;
        }
    }

    // The synopsis names each option by one of its forms, and nothing else.
    std::set<std::string> synopsis;
    for (const std::string& line : ManSection(page, "SYNOPSIS")) {
        const std::set<std::string> words = OptionWords(TroffText(line));
        synopsis.insert(words.begin(), words.end());
    }
    for (const CliOption& option : CliOptionTable()) {
        EXPECT_TRUE(synopsis.erase(std::string(option.name)) + synopsis.erase(std::string(option.shortName)) >
                    0)
            << option.name << " is not in the synopsis";
    }
    EXPECT_EQ(synopsis, std::set<std::string>{}) << "in the synopsis but not taken";
}

// The bash completion's word lists: the one offered for a word that starts with "-", and for each
// `case $prev` label the words offered after it (empty when it offers none, or files).
struct Completion {
    std::set<std::string> options;
    std::map<std::string, std::set<std::string>> afterLabel;
};

// The words between the quotes of "compgen -W '...'" on `line`, if it has one.
std::optional<std::string> CompgenWords(const std::string& line) {
    const std::size_t at = line.find("compgen -W '");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t from = at + 12;
    return line.substr(from, line.find('\'', from) - from);
}

// A line such as "-h | --help | --version)" that labels a branch of a case.
bool IsCaseLabel(const std::string& line) {
    return line.ends_with(")") && line.size() > 1 &&
           line.find_first_not_of("abcdefghijklmnopqrstuvwxyz-| ") == line.size() - 1;
}

Completion ReadCompletion(const std::string& script) {
    Completion completion;
    bool inCase = false;
    std::vector<std::string> labels;
    for (std::string line : Lines(script)) {
        line.erase(0, line.find_first_not_of(' '));
        if (line == "case $prev in") {
            inCase = true;
        } else if (line == "esac") {
            inCase = false;
        } else if (inCase && IsCaseLabel(line)) {
            labels.clear();
            for (const std::string& word : Words(line.substr(0, line.size() - 1))) {
                if (word != "|") {
                    labels.push_back(word);
                    completion.afterLabel[word];
                }
            }
        } else if (const std::optional<std::string> words = CompgenWords(line)) {
            if (inCase) {
                for (const std::string& label : labels) {
                    completion.afterLabel[label] = Words(*words);
                }
            } else if (words->starts_with("-")) {
                completion.options = Words(*words);
            }
        }
    }
    return completion;
}

TEST(BashCompletion, ItOffersExactlyTheProgramsOptionsAndTheirValues) {
    const Completion completion = ReadCompletion(SourceFile("resources/completion/quenbrix-cli"));
    std::set<std::string> options = {"-"};  // standard input, a FILE
    std::map<std::string, std::set<std::string>> afterLabel;
    for (const CliOption& option : CliOptionTable()) {
        for (const std::string_view name : {option.name, option.shortName}) {
            if (name.empty()) {
                continue;
            }
            const bool attached = !option.argument.empty() && name.starts_with("--");
            options.insert(std::string(name) + (attached ? "=" : ""));
            // After an option that takes an argument comes its value, after one that ends the
            // program nothing: both need a label of their own.
            if (!option.argument.empty() || option.kind == CliOptionKind::Show) {
                afterLabel[std::string(name)] = {option.choices.begin(), option.choices.end()};
            }
        }
    }
    EXPECT_EQ(completion.options, options);
    EXPECT_EQ(completion.afterLabel, afterLabel);
}

}  // namespace
}  // namespace quenbrix::test
