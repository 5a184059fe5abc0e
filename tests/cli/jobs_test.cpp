// quenbrix-cli -j N: whatever the inputs hold, the call ends exactly as one input after the other does:
// the same lines in the same order, the same exit status and the same files with the same bytes, names
// shared by several inputs and entries that were there before included; and the runs really do go
// ahead of one another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "posting_fixtures.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

// What a file holds, short enough to read in a failure: its size and a hash of its bytes.
std::string Digest(const std::string& bytes) {
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
}

// Every regular file under `dir` (one level of directories below it too) and a digest of its bytes; a
// directory is listed with a trailing "/".
std::map<std::string, std::string> Tree(const std::string& dir) {
    std::map<std::string, std::string> tree;
    for (const std::string& name : ListDir(dir)) {
        struct stat st {};
        ::lstat((dir + name).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            tree[name + "/"] = "";
            for (const std::string& inner : ListDir(dir + name + "/")) {
                tree[name + "/" + inner] = Digest(ReadFile(dir + name + "/" + inner));
            }
        } else {
            tree[name] = Digest(ReadFile(dir + name));
        }
    }
    return tree;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The body of a base64 member: its lines without the begin and end lines.
std::string Base64Body(const std::string& bytes) {
    const std::string member = Base64Member("x", bytes, 76);
    const std::size_t from = member.find('\n') + 1;
    return member.substr(from, member.rfind("====") - from);
}

// A message with a text part and an attachment without a name, which takes the batch's next
// "part-N" name.
std::string MessageWithNamelessPart(const std::string& bytes) {
    return "From: someone@example.org\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
           "--b\nContent-Type: text/plain\n\nSee the attachment.\n"
           "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment\n"
           "Content-Transfer-Encoding: base64\n\n" +
           Base64Body(bytes) + "--b--\n";
}

// What a scenario sets up in `in` (the inputs) and `out` (the output directory, and what stands in it
// before): the FILEs to give, and what standard input holds (empty: none).
struct Setup {
    explicit Setup(std::vector<std::string> givenFiles, std::string input = {})
        : files(std::move(givenFiles)), standardInput(std::move(input)) {}
    std::vector<std::string> files;
    std::string standardInput;
};

struct Scenario {
    using Make = std::function<Setup(const TempDir& in, const TempDir& out)>;
    Scenario(const char* title, std::vector<std::string> given, Make maker, std::string typed = {})
        : name(title), options(std::move(given)), make(std::move(maker)), answers(std::move(typed)) {}
    const char* name;
    std::vector<std::string> options;
    Make make;
    // Answers on a terminal, for the question about an existing file.
    std::string answers;
};

// A member large enough that the runs after it finish first when they go ahead.
const std::string kLarge = RandomBytes(3 << 20, 7);

// A member small beside kLarge, but its input large enough to be decoded ahead: `tag`, then 64 KiB.
std::string Small(std::string_view tag) {
    return std::string(tag) + RandomBytes(64 << 10, static_cast<std::uint32_t>(tag.size()));
}

struct Outcome {
    CliRun run;
    std::map<std::string, std::string> in;
    std::map<std::string, std::string> out;
};

Outcome RunScenario(const Scenario& scenario, const std::vector<std::string>& jobs) {
    TempDir in;
    TempDir out;
    const Setup setup = scenario.make(in, out);
    std::vector<std::string> args = jobs;
    args.insert(args.end(), scenario.options.begin(), scenario.options.end());
    for (std::string& arg : args) {
        arg = Replaced(arg, "OUT/", out.path());
    }
    args.push_back("-o");
    args.push_back(out.path());
    args.insert(args.end(), setup.files.begin(), setup.files.end());
    int standardInput = -1;
    if (!setup.standardInput.empty()) {
        WriteFile(in / "stdin", setup.standardInput);
        standardInput = ::open((in / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
    }
    const bool terminal = !scenario.answers.empty();
    Outcome outcome{
        RunCliInMemory(args, Replaced(scenario.answers, "OUT/", out.path()), terminal, false, standardInput),
        Tree(in.path()), Tree(out.path())};
    if (standardInput >= 0) {
        ::close(standardInput);
    }
    for (std::string* text : {&outcome.run.out, &outcome.run.err}) {
        *text = Replaced(Replaced(*text, in.path(), "IN/"), out.path(), "OUT/");
    }
    return outcome;
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> scenarios;
    for (const char* existing : {"skip", "rename", "replace"}) {
        scenarios.push_back({"one name from several inputs",
                             {std::string("--existing=") + existing},
                             [](const TempDir& in, const TempDir&) {
                                 WriteFile(in / "a.uue", EncodeMember("same.bin", kLarge));
                                 WriteFile(in / "b.uue", EncodeMember("same.bin", Small("from b")));
                                 WriteFile(in / "c.uue", EncodeMember("other.bin", Small("from c")) +
                                                             EncodeMember("same.bin", Small("c again")));
                                 WriteFile(in / "d.uue", EncodeMember("same.bin", Small("from d")));
                                 return Setup{{in / "a.uue", in / "b.uue", in / "c.uue", in / "d.uue"}};
                             }});
        scenarios.push_back({"entries there before",
                             {std::string("--existing=") + existing},
                             [](const TempDir& in, const TempDir& out) {
                                 WriteFile(out / "there.bin", "old");
                                 ::mkdir((out / "dir.bin").c_str(), 0755);
                                 WriteFile(in / "a.uue", EncodeMember("fresh.bin", kLarge));
                                 WriteFile(in / "b.uue", EncodeMember("there.bin", Small("new")));
                                 WriteFile(in / "c.uue", EncodeMember("dir.bin", Small("into a directory?")));
                                 WriteFile(in / "d.uue", EncodeMember("last.bin", Small("last")));
                                 return Setup{{in / "a.uue", in / "b.uue", in / "c.uue", in / "d.uue"}};
                             }});
    }
    scenarios.push_back({"an input that an earlier one makes", {}, [](const TempDir& in, const TempDir& out) {
                             WriteFile(in / "a.uue",
                                       EncodeMember("made.uue", EncodeMember("inner.bin", kLarge)));
                             WriteFile(in / "b.uue", EncodeMember("b.bin", Small("b")));
                             return Setup{{in / "a.uue", out / "made.uue", in / "b.uue"}};
                         }});
    scenarios.push_back(
        {"inputs that are missing, a directory or empty", {}, [](const TempDir& in, const TempDir&) {
             WriteFile(in / "a.uue", EncodeMember("a.bin", kLarge));
             WriteFile(in / "empty.uue", "");
             WriteFile(in / "cut.uue", EncodeMemberWithoutEnd("cut.bin", "no end"));
             return Setup{{in / "missing.uue", in / "a.uue", in.path(), in / "empty.uue", in / "cut.uue"}};
         }});
    scenarios.push_back(
        {"nameless mail parts numbered over the call", {}, [](const TempDir& in, const TempDir&) {
             WriteFile(in / "a.eml", MessageWithNamelessPart(kLarge));
             WriteFile(in / "b.uue", EncodeMember("b.bin", Small("b")));
             WriteFile(in / "c.eml", MessageWithNamelessPart(Small("second")));
             return Setup{{in / "a.eml", in / "b.uue", in / "c.eml"}};
         }});
    scenarios.push_back({"a posting split over files, one input", {}, [](const TempDir& in, const TempDir&) {
                             const std::vector<std::string> pieces =
                                 SplitAtLines(EncodeMember("split.bin", kLarge), 2);
                             WriteFile(in / "p2", Article("split.bin (2/2)", pieces[1]));
                             WriteFile(in / "plain.uue", EncodeMember("plain.bin", Small("plain")));
                             WriteFile(in / "p1", Article("split.bin (1/2)", pieces[0]));
                             WriteFile(in / "z.uue", EncodeMember("z.bin", Small("z")));
                             return Setup{{in / "p2", in / "plain.uue", in / "p1", in / "z.uue"}};
                         }});
    scenarios.push_back(
        {"standard input among the files", {}, [](const TempDir& in, const TempDir&) {
             WriteFile(in / "a.uue", EncodeMember("a.bin", kLarge));
             WriteFile(in / "b.uue", EncodeMember("b.bin", Small("b")));
             return Setup{{in / "a.uue", "-", in / "b.uue"}, EncodeMember("piped.bin", "piped")};
         }});
    scenarios.push_back({"the question on a terminal, in its turn",
                         {},
                         [](const TempDir& in, const TempDir& out) {
                             WriteFile(out / "asked.bin", "old");
                             WriteFile(out / "again.bin", "old");
                             WriteFile(in / "a.uue", EncodeMember("fine.bin", kLarge));
                             WriteFile(in / "b.uue", EncodeMember("asked.bin", Small("new")));
                             WriteFile(in / "c.uue", EncodeMember("again.bin", Small("refused")));
                             WriteFile(in / "d.uue",
                                       EncodeMember("renamed.bin", Small("taken by the answer?")));
                             return Setup{{in / "a.uue", in / "b.uue", in / "c.uue", in / "d.uue"}};
                         },
                         "OUT/renamed.bin\n\n"});
    return scenarios;
}

TEST(Jobs, EveryCallEndsAsItDoesOneInputAfterTheOther) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name + (scenario.options.empty() ? "" : " " + scenario.options.front()));
        const Outcome before = RunScenario(scenario, {});
        // Something happened: the scenario is not a run that does nothing either way.
        ASSERT_NE(before.out.size(), 0u);
        for (const char* jobs : {"2", "4", "4", "8"}) {
            SCOPED_TRACE(std::string("-j ") + jobs);
            const Outcome after = RunScenario(scenario, {"-j", jobs});
            EXPECT_EQ(after.run.status, before.run.status);
            EXPECT_EQ(after.run.out, before.run.out);
            EXPECT_EQ(after.run.err, before.run.err);
            EXPECT_EQ(after.out, before.out);
            EXPECT_EQ(after.in, before.in);
        }
    }
}

TEST(Jobs, ARunGoesAheadWhileAnEarlierOneWaitsForItsInput) {
    TempDir in;
    TempDir out;
    const std::string fifo = in / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteFile(in / "b.uue", EncodeMember("b.bin", Small("b")));
    bool aheadSeen = false;
    // The FIFO is fed only once the member of the input after it is there (or after ten seconds).
    std::thread writer([&] {
        for (int i = 0; i < 1000 && !(aheadSeen = Exists(out / "b.bin")); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        const std::string text = EncodeMember("fifo.bin", "fifo");
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    });
    const CliRun run = RunCliInMemory({"-j", "2", "-q", "-o", out.path(), fifo, in / "b.uue"});
    writer.join();
    EXPECT_TRUE(aheadSeen);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(out / "fifo.bin"), "fifo");
    EXPECT_TRUE(ReadFile(out / "b.bin") == Small("b"));
}

TEST(Jobs, TheNumberMustBeOneToSixtyFour) {
    for (const char* bad : {"0", "65", "x", "-1", "4x", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        const CliRun run = RunCliInMemory({"-j", bad, "a.uue"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  "quenbrix-cli: -j: '" + std::string(bad) + "' is not a number from 1 to 64");
    }
    const CliRun run = RunCliInMemory({"--jobs=0", "a.uue"});
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "quenbrix-cli: --jobs: '0' is not a number from 1 to 64");
}

}  // namespace
}  // namespace quenbrix::test
