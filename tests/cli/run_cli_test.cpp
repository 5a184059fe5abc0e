/*
 * Checks the command-line program in two ways. The RunCli tests call it in this process with
 * streams, a clock and files they supply, and compare the exit status, both outputs and the files
 * left behind. The QuenbrixCliBinary tests start the built program through a shell, or through
 * WaitingCli where a signal has to arrive halfway through its input. SharedSink merges both
 * outputs into one text, so that their relative order can be compared. Files live in temporary
 * directories made within each test, so tests share no state. The statuses expected are 0 for
 * success, 1 when something was missing or not written, and 2 for a usage error.
 */
#include "run_cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "command_line.h"
#include "fake_clock.h"
#include "statistics_block.h"
#include "temp_dir.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

// One terminal or file that standard output and standard error both write to. The output side holds
// what it is given until it is flushed, as a stream into a file does; the error side passes everything
// on at once, as standard error does.
class SharedSink {
public:
    // A stream buffer that sets no put area of its own, so everything written to its stream ends
    // up in xsputn or overflow, and nothing waits anywhere but in m_held.
    class Side final : public std::streambuf {
    public:
        Side(std::string& sink, bool buffered) : m_sink(sink), m_buffered(buffered) {}

    protected:
        // Appends to the held bytes or straight to the shared text. Returning the full count tells
        // the stream that all was taken; a smaller one would set its error state.
        std::streamsize xsputn(const char* bytes, std::streamsize count) override {
            (m_buffered ? m_held : m_sink).append(bytes, static_cast<std::size_t>(count));
            return count;
        }
        // Single characters come here, because there is no put area to store them in. They take
        // the same way as longer writes, so the two kinds cannot overtake each other.
        int_type overflow(int_type c) override {
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                const char byte = traits_type::to_char_type(c);
                xsputn(&byte, 1);
            }
            // The result must differ from eof even when eof was passed in, since eof means failure
            // to the stream.
            return traits_type::not_eof(c);
        }
        // Moves the held bytes into the shared text at the moment of the flush, and that moment
        // decides their place among the error side's writes. On the unbuffered side nothing is
        // ever held, so a flush changes nothing.
        int sync() override {
            m_sink += m_held;
            m_held.clear();
            return 0;
        }

    private:
        std::string& m_sink;
        const bool m_buffered;
        std::string m_held;
    };

    explicit SharedSink(bool bufferedOut) : m_outSide(text, bufferedOut), m_errSide(text, false) {}

    // Both sides append to this by reference. It is declared before them and so is destroyed after
    // them.
    std::string text;
    std::ostream out{&m_outSide};
    std::ostream err{&m_errSide};

private:
    Side m_outSide;
    Side m_errSide;
};

// The cases also fix some choices: a value is cut from an unknown option before it is named
// (--bogus=1 is reported as --bogus), short options are not bundled (-qo is one unknown option),
// values are case-sensitive (Skip is refused), and an unknown option wins over --help.
TEST(RunCli, RejectsBadCommandLinesNamingWhatIsWrongThenTheUsageLine) {
    struct Case {
        std::vector<std::string> args;
        std::string complaint;  // the line before the usage line; empty: the usage line alone
    };
    const std::string existing = "quenbrix-cli: --existing: ";
    // The first four have no FILE, or nothing at all, and get the usage line without a complaint.
    // Where an option is wrong, the complaint names it although a FILE is given too.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"--long-names"}, ""},
        {{"--join"}, ""},
        {{"-o", "dir"}, ""},
        {{"-x", "a.uue"}, "quenbrix-cli: unknown option -x"},
        {{"a.uue", "--bogus"}, "quenbrix-cli: unknown option --bogus"},
        {{"--bogus=1", "a.uue"}, "quenbrix-cli: unknown option --bogus"},
        {{"-qo", "dir", "a.uue"}, "quenbrix-cli: unknown option -qo"},
        {{"--bogus", "--help"}, "quenbrix-cli: unknown option --bogus"},
        {{"--existing=foo", "a.uue"}, existing + "'foo' is not one of ask, skip, rename, replace"},
        {{"--existing=", "a.uue"}, existing + "'' is not one of ask, skip, rename, replace"},
        {{"--existing=Skip", "a.uue"}, existing + "'Skip' is not one of ask, skip, rename, replace"},
        {{"--existing", "skip", "a.uue"}, existing + "missing WHAT"},
        {{"a.uue", "-o"}, "quenbrix-cli: -o: missing DIR"},
        {{"-o", "", "a.uue"}, "quenbrix-cli: -o: DIR is empty"},
        {{"--join=yes", "a.uue"}, "quenbrix-cli: --join: takes no argument"},
        {{"--list", "a.uue", "--join"}, "quenbrix-cli: --join and --list exclude each other"},
        {{"--separately", "--list", "a.uue"}, "quenbrix-cli: --separately and --list exclude each other"},
    };
    for (const Case& c : cases) {
        // The first case has no arguments, so args[0] may only be read after the check for empty.
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0] + " ...");
        const CliRun run = RunCliInMemory(c.args);
        EXPECT_EQ(run.status, 2);
        // The complaint brings its own line break only when there is one; otherwise the usage line
        // would come after an empty line.
        EXPECT_EQ(run.err, (c.complaint.empty() ? "" : c.complaint + "\n") + CliUsage() + "\n");
        EXPECT_EQ(run.out, "");
    }
    const CliRun help = RunCliInMemory({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this asks whether the help begins with
    // the usage line. Help that was asked for goes to standard output with status 0, unlike the
    // usage line after an error.
    EXPECT_EQ(help.out.rfind(CliUsage() + "\n", 0), 0u);
    EXPECT_NE(help.out.find("quenbrix-cli --join part1.uue part2.uue part3.uue"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

TEST(RunCli, DecodesEachFileInOrderIntoTheOutputDirectory) {
    TempDir dir;
    TempDir out;
    WriteFile(dir / "a.uue", EncodeMember("one.bin", "first file"));
    WriteFile(dir / "b.uue", EncodeMember("two.bin", "second file"));
    // A TempDir's path ends in "/". It is cut off here so that the program has to add the
    // separator itself.
    const std::string outDir = out.path().substr(0, out.path().size() - 1);  // no trailing "/"
    const CliRun run = RunCliInMemory({"-o", outDir, dir / "a.uue", dir / "b.uue"});
    EXPECT_EQ(run.status, 0);
    // A member's line names it as -o was given, with the "/" that joins the two.
    EXPECT_EQ(run.out, EmptyStatisticsText(outDir + "/one.bin: 10 bytes\n") +
                           EmptyStatisticsText(outDir + "/two.bin: 11 bytes\n"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(out / "one.bin"), "first file");
    EXPECT_EQ(ReadFile(out / "two.bin"), "second file");
    // With -o nothing is written beside the inputs.
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.uue", "b.uue"}));
}

TEST(RunCli, WithoutOutputDirectoryWritesBesideTheInputAndAcceptsNamesAfterDoubleDash) {
    TempDir dir;
    WriteFile(dir / "-odd.uue", EncodeMember("m.bin", "data"));
    const CliRun run = RunCliInMemory({"--", dir / "-odd.uue"});
    // Had "--" itself been taken for a file name, the run would have reported it as not found and
    // ended with 1.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir / "m.bin"), "data");
}

TEST(RunCli, AMissingFileIsReportedAndTheNextOneStillDecoded) {
    TempDir dir;
    WriteFile(dir / "b.uue", EncodeMember("two.bin", "second"));
    const CliRun run = RunCliInMemory({dir / "missing.uue", dir / "b.uue"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "File: " + dir / "missing.uue" + " not Found.\n");
    // The missing file gets a statistics block too, one without a member line, so there is one
    // block for each FILE whether or not it could be read.
    EXPECT_EQ(run.out, EmptyStatisticsText() + EmptyStatisticsText(dir / "two.bin: 6 bytes\n"));
    EXPECT_EQ(ReadFile(dir / "two.bin"), "second");
}

// `quenbrix-cli --existing=replace a.uue b.uue` where a.uue holds a member named b.uue: b.uue must
// still be there to be decoded, also when it is a part of a joined input.
TEST(RunCli, NoMemberReplacesAFileOfTheCommandLine) {
    // Joined, b.uue is a later part of one input rather than an input of its own, and has to be
    // protected in the same way.
    for (const bool join : {false, true}) {
        SCOPED_TRACE(join ? "joined" : "one by one");
        TempDir dir;
        const std::string b = EncodeMember("x.bin", "b's member");
        WriteFile(dir / "a.uue", EncodeMember("b.uue", "would replace b.uue"));
        WriteFile(dir / "b.uue", b);
        std::vector<std::string> args = {"--existing=replace", dir / "a.uue", dir / "b.uue"};
        if (join) {
            args.insert(args.begin(), "--join");
        }
        const CliRun run = RunCliInMemory(args);
        // One refused member is enough for status 1, although x.bin is still decoded from b.uue
        // afterwards.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Error: Output File already exists and could not be deleted. " + dir / "b.uue" +
                               ": it is the input " + dir / "b.uue" + ".\n");
        EXPECT_EQ(ReadFile(dir / "b.uue"), b);
        EXPECT_EQ(ReadFile(dir / "x.bin"), "b's member");
    }
}

// In every case the old x.bin must survive: an answer can name another file, while an empty line
// or the end of input means skip.
TEST(RunCli, AnExistingOutputIsAskedAboutOnATerminalAndSkippedOtherwise) {
    struct Case {
        const char* name;
        bool stdinTerminal;
        std::string answer;
        int status;
        bool writesNewName;
    };
    const std::vector<Case> cases = {
        {"not a terminal", false, "", 1, false},
        {"empty answer", true, "\n", 1, false},
        {"end of input", true, "", 1, false},
        {"another name", true, "NEWNAME\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in.uue", EncodeMember("x.bin", "new data"));
        WriteFile(dir / "x.bin", "old data");
        std::string answer = c.answer;
        if (c.writesNewName) {
            // Puts the directory in front of the typed name, giving "<dir>/NEWNAME" and the line
            // break, so the member lands in the temporary directory and not in the test's working
            // directory.
            answer = dir / answer;
        }
        const CliRun run = RunCliInMemory({dir / "in.uue"}, answer, c.stdinTerminal);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(ReadFile(dir / "x.bin"), "old data");
        if (c.writesNewName) {
            EXPECT_EQ(ReadFile(dir / "NEWNAME"), "new data");
            EXPECT_EQ(run.err.find("Skipped"), std::string::npos);
        } else {
            EXPECT_NE(run.err.find("Skipped: " + dir / "x.bin" + " exists and was kept\n"),
                      std::string::npos);
        }
        // The question may appear only where somebody can answer it. Both sides are true or false
        // together: asked on a terminal, not asked otherwise.
        EXPECT_EQ(run.err.find("File exists: ") != std::string::npos, c.stdinTerminal);
    }
}

TEST(RunCli, DrawsALiveProgressLineOnlyOnATerminalAndClearsIt) {
    TempDir dir;
    WriteFile(dir / "in.uue", EncodeMember("pic.gif", RandomBytes(5000, 1)));
    const CliRun quiet = RunCliInMemory({dir / "in.uue"});
    EXPECT_EQ(quiet.err, "");

    // The first run has already written pic.gif beside the input. A directory of its own keeps the
    // second run from meeting an existing file.
    TempDir out;
    const CliRun live = RunCliInMemory({"-o", out.path(), dir / "in.uue"}, "", false, true);
    EXPECT_EQ(live.status, 0);
    EXPECT_NE(live.err.find("Decoding: pic.gif"), std::string::npos);
    EXPECT_NE(live.err.find("100%  elapsed 00:00:00  remaining 00:00:00"), std::string::npos);
    // A carriage return and the escape sequence that erases to the end of the line, four
    // characters in all. Ending with them leaves no remains of the progress line on the terminal.
    EXPECT_EQ(live.err.substr(live.err.size() - 4), "\r\x1b[K");  // cleared when the file ends
    EXPECT_EQ(live.out, EmptyStatisticsText(out / "pic.gif: 5000 bytes\n"));
}

// The run passes durations; the line shows them as they stand when it is drawn, each in its place.
TEST(CliView, TheProgressLineShowsTheElapsedAndRemainingTimes) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    CliView view({out, err, in, false, true});
    // With a maximum of 200, the position 50 set below is shown as 25%.
    view.SetGaugeMaximum(200);
    // The half second is dropped, not rounded up: 61.5 s is shown as 00:01:01.
    view.SetElapsedTime(61'500'000'000);       // 1 min 1.5 s
    view.SetRemainingTime(3'723'000'000'000);  // 1 h 2 min 3 s
    view.SetGaugePosition(50);
    // The whole text is compared, so it also shows that the line is drawn once, by the new
    // position, and that setting the maximum and the times draws nothing by itself.
    EXPECT_EQ(err.str(), "\r\x1b[K 25%  elapsed 00:01:01  remaining 01:02:03");
}

// Held output reaches the shared text only when flushed. Unless the program flushes it before
// writing to standard error, the messages for missing.uue and b.bin would move ahead of the lines
// for a.uue.
TEST(RunCli, StatusLinesHeldInTheOutputBufferKeepTheirPlaceAmongMessagesAndProgress) {
    TempDir dir;
    TempDir out;
    WriteFile(dir / "a.uue", EncodeMember("a.bin", RandomBytes(5000, 2)));
    WriteFile(dir / "b.uue", EncodeMember("b.bin", "second"));
    WriteFile(out / "b.bin", "kept");  // so that b's member is skipped with a notice
    const std::vector<std::string> args = {"-o", out.path(), dir / "a.uue", dir / "missing.uue",
                                           dir / "b.uue"};
    // The order in which everything was made: standard output written through at once.
    const auto transcript = [&](bool bufferedOut, bool terminal) {
        // Each transcript starts with an empty sink and a clock of its own, so that two runs can
        // be compared as whole texts.
        SharedSink sink(bufferedOut);
        std::istringstream in;
        FakeClock clock;
        PosixFileSystem files;
        RunCli(args, {sink.out, sink.err, in, false, terminal}, clock, files);
        sink.out.flush();  // as the end of the program flushes it
        // Puts the output directory back as it was. With a.bin still there, the next run would
        // find the name taken and its transcript would differ for that reason alone.
        std::remove((out / "a.bin").c_str());
        return sink.text;
    };
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "progress on a terminal" : "no terminal");
        const std::string madeOrder = transcript(false, terminal);
        // Without these messages there would be nothing on the error side to get out of order, and
        // the comparison below would pass without showing anything.
        ASSERT_NE(madeOrder.find("File: " + dir / "missing.uue" + " not Found.\n"), std::string::npos);
        ASSERT_NE(madeOrder.find("Skipped: "), std::string::npos);
        EXPECT_EQ(transcript(true, terminal), madeOrder);
    }
}

TEST(RunCli, ATerminalNeverReceivesControlCharactersFromTheInput) {
    // A file name can carry an escape sequence into a message or a notice.
    TempDir dir;
    // Holds an escape character and a bell, the start and end of the sequence that sets a
    // terminal's window title.
    const std::string hostile = dir / "in\x1b]0;owned\x07";
    WriteFile(hostile + ".uue", "no member in here\n");
    const CliRun run = RunCliInMemory({hostile + ".uue", hostile + ".missing"}, "", false, true);
    EXPECT_EQ(run.status, 1);
    // Only the bell is looked for in the whole output, because the program's own progress line
    // uses the escape character.
    EXPECT_EQ(run.err.find('\x07'), std::string::npos);
    // Each control character is replaced by one "?", and the printable rest of the sequence stays
    // readable.
    const std::string shown = dir / "in?]0;owned?";
    EXPECT_NE(run.err.find("No member found in " + shown + ".uue."), std::string::npos);
    EXPECT_NE(run.err.find("File: " + shown + ".missing not Found."), std::string::npos);
}

TEST(RunCli, VersionNamesTheProgramAndDecodesNothing) {
    TempDir dir;
    WriteFile(dir / "a.uue", EncodeMember("one.bin", "data"));
    // The option counts although it stands after a FILE, and that FILE is then not decoded.
    const CliRun run = RunCliInMemory({dir / "a.uue", "--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("quenbrix-cli ") + QUENBRIX_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(dir / "one.bin"));
    // After "--" it is a file name like any other.
    const CliRun file = RunCliInMemory({"--", "--version"});
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err, "File: --version not Found.\n");
}

TEST(QuenbrixCliBinary, DecodesTheBundledSampleLikeGnuUudecode) {
    TempDir out;
    const std::string sample = std::string(QUENBRIX_SAMPLES) + "trail-map.eml";
    ASSERT_EQ(RunCommand(std::string(QUENBRIX_CLI_BINARY) + " -o " + ShellQuote(out.path()) + " " +
                         ShellQuote(sample) + " > " + ShellQuote(out / "stdout") + " 2> " +
                         ShellQuote(out / "stderr")),
              0);
    EXPECT_EQ(ReadFile(out / "stderr"), "");
    EXPECT_NE(ReadFile(out / "stdout").find("Decode Time Elapsed: "), std::string::npos);
    // uudecode writes into its working directory under the name given in the input, so it gets an
    // empty directory, and what is found there afterwards is its result.
    TempDir gnu;
    ASSERT_EQ(
        RunCommand("cd " + ShellQuote(gnu.path()) + " && " + QUENBRIX_UUDECODE + " " + ShellQuote(sample)),
        0);
    const std::vector<std::string> produced = ListDir(gnu.path());
    // The comparison reads produced[0], so it must exist, and a second file would otherwise go
    // unchecked. Reading the same name under out also checks the name chosen.
    ASSERT_EQ(produced.size(), 1u);
    EXPECT_EQ(ReadFile(out / produced[0]), ReadFile(gnu / produced[0]));
}

TEST(QuenbrixCliBinary, StandardOutputAndErrorInOneFileKeepTheOrderOfTheRun) {
    TempDir dir;
    WriteFile(dir / "a.uue", EncodeMember("a.bin", "first"));
    WriteFile(dir / "b.uue", EncodeMember("b.bin", "second"));
    // The log is one open file for both outputs, so its order is the order in which the program's
    // writes reached the system. Status 1 comes from the missing file in the middle.
    ASSERT_EQ(RunCommand(std::string(QUENBRIX_CLI_BINARY) + " -o " + ShellQuote(dir.path()) + " " +
                         ShellQuote(dir / "a.uue") + " " + ShellQuote(dir / "missing.uue") + " " +
                         ShellQuote(dir / "b.uue") + " > " + ShellQuote(dir / "log") + " 2>&1"),
              1);
    std::vector<std::string> lines;
    std::istringstream log(ReadFile(dir / "log"));
    for (std::string line; std::getline(log, line);) {
        // The times and durations differ from run to run; what each line is does not.
        if (line.rfind("Start Time: ", 0) == 0 || line.rfind("Finish Time: ", 0) == 0) {
            // Cuts at the first colon, the one after the label, and not at those within the time:
            // "Start Time: 10:20:30" becomes "Start Time:".
            line.resize(line.find(':') + 1);
        }
        if (line.rfind(" Hours", 0) != 0 && line.rfind(" Minutes", 0) != 0 &&
            line.rfind(" Seconds", 0) != 0 && line.rfind(" MilliSeconds", 0) != 0) {
            lines.push_back(line);
        }
    }
    // The lines that close each file's run, as they stand once the duration lines are filtered
    // out.
    const std::vector<std::string> block = {"Finish Time:", "Application Elapsed: ", "  Read Time Elapsed: ",
                                            " Write Time Elapsed: ", "Decode Time Elapsed: "};
    std::vector<std::string> expected;
    for (const char* file : {"a", "missing", "b"}) {
        expected.push_back("Start Time:");
        if (std::string(file) == "missing") {
            expected.push_back("File: " + dir / "missing.uue" + " not Found.");
        } else {
            // The sizes are those of the payloads, 5 bytes for "first" and 6 for "second".
            expected.push_back(dir / file + ".bin: " + (*file == 'a' ? "5" : "6") + " bytes");
        }
        expected.insert(expected.end(), block.begin(), block.end());
    }
    EXPECT_EQ(lines, expected);
}

// The program, started with its standard input on a pipe that the test holds open, so that it waits
// in the middle of its input.
class WaitingCli {
public:
    explicit WaitingCli(const std::vector<std::string>& args) {
        int ends[2];
        // Close-on-exec keeps the program from inheriting the pipe's ends under their own numbers,
        // among them the write end, which would keep its own input open. The copy made as
        // descriptor 0 does not carry the flag and stays open.
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        m_input = ends[1];
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Filled completely before pointers into its strings are taken, since growing the vector
        // could move them. It has to live until the spawn has read them.
        std::vector<std::string> all = {QUENBRIX_CLI_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        // The spawned program finds the end of its arguments by this null pointer.
        argv.push_back(nullptr);
        // The signals the tests send take their default action in the program, whatever the test was
        // started with (a shell that ignores SIGPIPE passes that on, and the program keeps it).
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t defaults;
        ::sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            ::sigaddset(&defaults, signal);
        }
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        EXPECT_EQ(::posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(ends[0]);
    }
    // Ends a program that no test has signalled, for instance when an assertion left the test
    // early, so that no process or zombie remains.
    ~WaitingCli() {
        if (m_input >= 0) {
            ::close(m_input);
        }
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Expects a single write to take everything. A pipe holds a limited amount, so with much
    // larger input this would wait until the program reads.
    void Feed(const std::string& bytes) {
        EXPECT_EQ(::write(m_input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Sends `signal` and returns the wait status.
    int Signal(int signal) {
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // The process has been collected and its number may be given to another one, so the
        // destructor must not send a signal to it.
        m_pid = 0;
        return status;
    }

private:
    // 0 while there is no process to end and collect.
    pid_t m_pid = 0;
    int m_input = -1;
};

// Looks up to 1000 times, 10 ms apart, and once more at the end, so that a file appearing during
// the last pause still counts.
bool AppearsWithin10s(const std::string& path) {
    for (int i = 0; i < 1000 && !Exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Exists(path);
}

TEST(QuenbrixCliBinary, ASignalRemovesTheMemberBeingWrittenAndEndsTheProgramAsTheSignalDoes) {
    // A member skipped because its name is taken, then one being written when the signal comes: the
    // skipped name's file is not this run's and stays, the partial one goes.
    std::string input = EncodeMember("kept.bin", "new");
    // 45 bytes fill one UU line, so this member has about 1000 full lines.
    const std::string partial = EncodeMember("partial.bin", RandomBytes(45 * 1000, 40));
    // Cut off before the end line, and the pipe stays open, so the program can neither finish the
    // member nor see the end of its input. It is sure to be still waiting when the signal comes.
    input += partial.substr(0, partial.size() * 3 / 4);  // more than the stream's first block
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir out;
        WriteFile(out / "kept.bin", "old");
        WaitingCli cli({"--existing=skip", "-o", out.path(), "-"});
        cli.Feed(input);
        // A signal sent before the file exists would leave nothing to remove, and the test would
        // pass without checking the removal.
        ASSERT_TRUE(AppearsWithin10s(out / "partial.bin"));
        const int status = cli.Signal(signal);
        // The program must die of the signal itself, so that its parent sees this in the wait
        // status; an ordinary exit with some error code would not do.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(ListDir(out.path()), std::vector<std::string>{"kept.bin"});
        EXPECT_EQ(ReadFile(out / "kept.bin"), "old");
    }
}

TEST(QuenbrixCliBinary, WithJobsASignalRemovesThePartialMemberAndKeepsOnesFinishedAhead) {
    // Standard input is read in its turn and waits; the FILE after it is decoded ahead meanwhile.
    const std::string partial = EncodeMember("partial.bin", RandomBytes(45 * 1000, 41));
    const std::string ahead = RandomBytes(45 * 2000, 42);
    TempDir in;
    WriteFile(in / "ahead.uue", EncodeMember("ahead.bin", ahead));
    TempDir out;
    WaitingCli cli({"-j", "2", "-o", out.path(), "-", in / "ahead.uue"});
    cli.Feed(partial.substr(0, partial.size() * 3 / 4));
    ASSERT_TRUE(AppearsWithin10s(out / "partial.bin"));
    // Waits up to 10 s for the full size, since the file can exist before all of it is written.
    // Running out of time is not reported here; the comparison of the contents below would fail
    // then.
    for (int i = 0;
         i < 1000 && !(Exists(out / "ahead.bin") && ReadFile(out / "ahead.bin").size() == ahead.size());
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // written whole, and closed by now
    const int status = cli.Signal(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // The member finished ahead is kept although the input before it never ended; only the
    // unfinished one is removed.
    EXPECT_EQ(ListDir(out.path()), std::vector<std::string>{"ahead.bin"});
    EXPECT_TRUE(ReadFile(out / "ahead.bin") == ahead);
}

TEST(QuenbrixCliBinary, ExitsWithTwoOnAUsageError) {
    // With no arguments the program has nothing to decode, and its exit status must reach the
    // shell as 2, apart from the 1 of a run that met a problem.
    EXPECT_EQ(RunCommand(std::string(QUENBRIX_CLI_BINARY) + " 2>/dev/null"), 2);
}

}  // namespace
}  // namespace quenbrix::test
