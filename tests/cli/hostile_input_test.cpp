// Hostile inputs through the console front end: member names that try to leave the output directory or
// carry control characters, planted links, FIFOs and directories at the output path, mode fields that
// ask for special permission bits, and inputs that are huge, endless or all NUL bytes. In every case the
// run shows the right message (or none), writes nothing outside the output directory, creates only plain
// files with mode 0666 minus the umask, and leaves every file that existed before as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "io/file_buffer.h"
#include "statistics_block.h"
#include "temp_dir.h"
#include "tree_snapshot.h"
#include "uu_fixtures.h"

namespace quenbrix::test {
namespace {

// A sandbox two directories deep, so that a name climbing out of the output directory would still land
// inside it and be seen: BASE/deep/er/{in,out,outside}/.
struct Sandbox {
    TempDir base;
    std::string root = base / "deep/er/";
    std::string in = root + "in/";
    std::string out = root + "out/";
    std::string outside = root + "outside/";

    Sandbox() {
        for (const std::string& dir : {base / "deep", root, in, out, outside}) {
            ::mkdir(dir.c_str(), 0755);
        }
        WriteFile(outside + "target", "a file outside the output directory");
    }
    // Path relative to the base, as snapshots name entries.
    std::string Rel(const std::string& path) const { return path.substr(base.path().size()); }
};

// Decodes `inputName` into the sandbox's output directory, with `option` when there is one; answers to
// the save question make standard input a terminal.
CliRun Decode(const Sandbox& box, const std::string& inputName, const std::string& answers = {},
              bool stderrTerminal = false, const std::string& option = {}) {
    std::vector<std::string> args = {"-o", box.out, inputName};
    if (!option.empty()) {
        args.insert(args.begin(), option);
    }
    return RunCliInMemory(args, answers, !answers.empty(), stderrTerminal);
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override { m_savedUmask = ::umask(022); }
    void TearDown() override { ::umask(m_savedUmask); }

    // Every entry the run added must be one of `created` (names inside the output directory), a plain
    // file without special bits, under a name that no listing hides and no terminal acts on; nothing
    // else may appear, change or vanish except `replaced`.
    static void ExpectOnly(const Sandbox& box, const TreeSnapshot& before,
                           const std::set<std::string>& created, const std::set<std::string>& replaced = {}) {
        const TreeSnapshot after = SnapshotTree(box.base.path());
        const TreeChanges changes = CompareTrees(before, after);
        std::set<std::string> added(changes.added.begin(), changes.added.end());
        std::set<std::string> expectedAdded;
        for (const std::string& name : created) {
            expectedAdded.insert(box.Rel(box.out) + name);
        }
        std::set<std::string> changed(changes.changed.begin(), changes.changed.end());
        std::set<std::string> expectedChanged;
        for (const std::string& name : replaced) {
            expectedChanged.insert(box.Rel(box.out) + name);
        }
        EXPECT_EQ(added, expectedAdded);
        EXPECT_EQ(changed, expectedChanged);
        EXPECT_TRUE(changes.removed.empty()) << changes.removed.front();
        for (const std::string& rel : added) {
            ExpectPlainFile(after.at(rel), rel);
            const std::string name = rel.substr(rel.rfind('/') + 1);
            EXPECT_NE(name.front(), '.') << rel;
            EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) {
                return static_cast<unsigned char>(c) < 32 || c == 127;
            })) << rel;
        }
        for (const std::string& rel : changed) {
            ExpectPlainFile(after.at(rel), rel);
        }
    }
    static void ExpectPlainFile(const EntryState& state, const std::string& rel) {
        EXPECT_EQ(state.type, 'f') << rel;
        EXPECT_EQ(state.mode, 0644u) << rel;  // 0666 minus the umask of 022, no setuid/setgid/sticky
    }

private:
    mode_t m_savedUmask = 0;
};

TEST_F(HostileInput, MemberNamesNeverLeaveTheOutputDirectoryNorMakeHiddenFilesInEitherForm) {
    struct Case {
        const char* label;
        std::string name;      // what the begin line says after "begin 644 "
        std::string dosFile;   // what appears in the output directory
        std::string longFile;  // the same with --long-names
    };
    const std::string utf8 = "gr\xc3\xbc\xc3\x9f" + std::string("e.txt");  // "grüße.txt"
    const std::vector<Case> cases = {
        {"parent directories", "../../x", "_._x", "x"},
        {"parent directories to a system file", "../../etc/passwd", "_._etc_passwd", "passwd"},
        {"absolute path", "/etc/passwd", "_etc_pas.uud", "passwd"},
        {"home directory", "~/x", "~_x.uud", "x"},
        {"DOS path", "C:\\DIR\\FILE.TXT", "C__DIR_F.TXT", "FILE.TXT"},
        {"device", "/dev/stdout", "_dev_std.uud", "stdout"},
        {"NUL in the base", std::string("a\0b", 3), "a_b.uud", "a_b"},
        {"NUL in the extension", std::string("x.t\0t", 5), "x.t_t", "x.t_t"},
        {"CR ends the begin line", "a\rb", "a.uud", "a"},
        {"control characters in the base", "\x01\x02\x1b[0m", "____0m.uud", "___[0m"},
        {"control characters in the extension", "x.\x07\x1b", "x.__", "x.__"},
        {"an escape sequence that paints the terminal", "esc.\x1b[31mred", "esc._[31mred", "esc._[31mred"},
        {"UTF-8 letters", utf8, "gr____e.txt", utf8},
        {"300 bytes without a dot in reach", std::string(300, 'L') + ".txt", "LLLLLLLL.uud",
         std::string(245, 'L')},
        {"300 bytes with an early dot", "a." + std::string(298, 'e'), "a." + std::string(97, 'e'),
         "a." + std::string(243, 'e')},
        {"a dot file", ".bash_login", "_.bash_login", "_bash_login"},
        {"dot", ".", "_.", "_"},
        {"dot dot", "..", "_.", "_"},
        {"dot and backslash", ".\\", "_", "_"},
        {"empty name", "", "_.uud", "_"},
        {"a name that cleans to nothing", ".:", "_", "_:"},
    };
    // Where the names point when taken as paths: none of it may change.
    const char* home = std::getenv("HOME");
    const std::vector<std::string> targets = {
        "/etc/passwd", std::string(home != nullptr ? home : "/root") + "/x", "/x", "/dev/stdout"};
    std::vector<std::optional<EntryState>> targetsBefore;
    for (const std::string& target : targets) {
        targetsBefore.push_back(StateOf(target));
    }

    for (const bool longNames : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (longNames ? ", long names" : ", 8.3 names"));
            Sandbox box;
            WriteFile(box.in + "in.uue", EncodeMember(c.name, "data of " + std::string(c.label)));
            const TreeSnapshot before = SnapshotTree(box.base.path());
            const CliRun run = Decode(box, box.in + "in.uue", {}, false, longNames ? "--long-names" : "");
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.status, 0);
            const std::string& file = longNames ? c.longFile : c.dosFile;
            EXPECT_EQ(run.out,
                      EmptyStatisticsText(WrittenLine(box.out + file, 8 + std::string(c.label).size())));
            ExpectOnly(box, before, {file});
            EXPECT_EQ(ReadFile(box.out + file), "data of " + std::string(c.label));
        }
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(StateOf(targets[i]), targetsBefore[i]) << targets[i];
    }
}

TEST_F(HostileInput, WhateverStandsAtTheOutputPathIsKeptUnlessTheUserOrAnOptionReplacesItAndIsNeverFollowed) {
    enum class Planted { DanglingLink, LinkToFile, Fifo, Directory };
    // The user refuses or confirms the proposed name, or --existing answers for them.
    enum class Answer { Refuse, Confirm, Rename, Replace };
    struct Case {
        const char* label;
        Planted planted;
        Answer answer;
        std::string err;      // with OUT standing for the output path
        std::string written;  // the name that receives the member; empty: none
    };
    const std::string ask = "File exists: OUT\nSave as (empty to skip): ";
    const std::string skipped = "Skipped: OUT exists and was kept\n";
    const std::string notDeleted =
        "Error: Output File already exists and could not be deleted. OUT: Is a directory.\n";
    const std::vector<Case> cases = {
        {"dangling link, refused", Planted::DanglingLink, Answer::Refuse, skipped, ""},
        {"dangling link, confirmed", Planted::DanglingLink, Answer::Confirm, ask, "x.uud"},
        {"dangling link, renamed", Planted::DanglingLink, Answer::Rename, "", "x~1.uud"},
        {"dangling link, replaced", Planted::DanglingLink, Answer::Replace, "", "x.uud"},
        {"link to a file, refused", Planted::LinkToFile, Answer::Refuse, skipped, ""},
        {"link to a file, confirmed", Planted::LinkToFile, Answer::Confirm, ask, "x.uud"},
        {"link to a file, renamed", Planted::LinkToFile, Answer::Rename, "", "x~1.uud"},
        {"link to a file, replaced", Planted::LinkToFile, Answer::Replace, "", "x.uud"},
        {"FIFO, refused", Planted::Fifo, Answer::Refuse, skipped, ""},
        {"FIFO, confirmed", Planted::Fifo, Answer::Confirm, ask, "x.uud"},
        {"FIFO, renamed", Planted::Fifo, Answer::Rename, "", "x~1.uud"},
        {"FIFO, replaced", Planted::Fifo, Answer::Replace, "", "x.uud"},
        {"directory, refused", Planted::Directory, Answer::Refuse, skipped, ""},
        {"directory, confirmed", Planted::Directory, Answer::Confirm, ask + notDeleted, ""},
        {"directory, renamed", Planted::Directory, Answer::Rename, "", "x~1.uud"},
        {"directory, never replaced", Planted::Directory, Answer::Replace, notDeleted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Sandbox box;
        const std::string path = box.out + "x.uud";
        switch (c.planted) {
            case Planted::DanglingLink:
                ASSERT_EQ(::symlink("../outside/nowhere", path.c_str()), 0);
                break;
            case Planted::LinkToFile:
                ASSERT_EQ(::symlink("../outside/target", path.c_str()), 0);
                break;
            case Planted::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                break;
            case Planted::Directory:
                ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
                WriteFile(path + "/inside", "kept");
                break;
        }
        // A second member shows whether the run went on.
        WriteFile(box.in + "in.uue", EncodeMember("x", "member data") + EncodeMember("next", "more"));
        const TreeSnapshot before = SnapshotTree(box.base.path());
        const std::string option = c.answer == Answer::Rename    ? "--existing=rename"
                                   : c.answer == Answer::Replace ? "--existing=replace"
                                                                 : "";
        const CliRun run =
            Decode(box, box.in + "in.uue", c.answer == Answer::Confirm ? path + "\n" : "", false, option);

        std::string err = c.err;
        for (std::size_t at; (at = err.find("OUT")) != std::string::npos;) {
            err.replace(at, 3, path);
        }
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.status, c.written.empty() ? 1 : 0);
        EXPECT_EQ(run.out,
                  EmptyStatisticsText((c.written.empty() ? "" : WrittenLine(box.out + c.written, 11)) +
                                      WrittenLine(box.out + "next.uud", 4)));
        // The run goes on after a member it skipped.
        std::set<std::string> created = {"next.uud"};
        std::set<std::string> replaced;
        if (c.written == "x.uud") {
            replaced.insert(c.written);
        } else if (!c.written.empty()) {
            created.insert(c.written);
        }
        ExpectOnly(box, before, created, replaced);
        if (!c.written.empty()) {
            EXPECT_EQ(ReadFile(box.out + c.written), "member data");
        }
        EXPECT_EQ(ReadFile(box.outside + "target"), "a file outside the output directory");
        EXPECT_FALSE(Exists(box.outside + "nowhere"));
    }
}

// The begin line of `member` with `mode` in place of its mode field.
std::string WithMode(const std::string& mode, const std::string& member) {
    return "begin " + mode + member.substr(std::string("begin 644").size());
}

TEST_F(HostileInput, TheModeFieldNeverSetsPermissionBits) {
    for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        Sandbox box;
        WriteFile(box.in + "in.uue", WithMode("4755", EncodeMember("s", "set-user-ID")) +
                                         WithMode("6777", EncodeMember("t", "set-group-ID, sticky")) +
                                         WithMode("99z", EncodeMember("v", "not a mode")));
        const CliRun run = Decode(box, box.in + "in.uue");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ListDir(box.out), (std::vector<std::string>{"s.uud", "t.uud", "v.uud"}));
        EXPECT_EQ(ReadFile(box.out + "s.uud"), "set-user-ID");
        EXPECT_EQ(ReadFile(box.out + "v.uud"), "not a mode");
        for (const char* name : {"s.uud", "t.uud", "v.uud"}) {
            struct stat st {};
            ASSERT_EQ(::lstat((box.out + name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name;
        }
    }
}

TEST_F(HostileInput, HugeAndNulInputsEndWithTheStatisticsAndWriteOnlyTheirMembers) {
    // A line of 100 MiB of "M" without a line end inside a member: every block-sized piece is one line,
    // cut to 255 bytes, and decodes as a full data line of 45 bytes (M is worth 45 in every position).
    std::string mLine;
    for (int i = 0; i < 15; ++i) {
        mLine += "\xb6\xdb\x6d";  // 4*45 + 45/16, 16*45 mod 256 + 45/4, 64*45 mod 256 + 45
    }
    const std::int64_t hugeLine = std::int64_t{100} << 20;  // 3200 blocks
    std::string hugeOutput;
    for (std::int64_t piece = 0; piece < hugeLine / static_cast<std::int64_t>(BlockSize); ++piece) {
        hugeOutput += mLine;
    }
    struct Case {
        const char* label;
        void (*make)(const std::string& path);
        std::set<std::string> created;
        std::string output;  // of the one created file
        std::string notice;  // with IN standing for the input file
    };
    const std::vector<Case> cases = {
        {"a line of 100 MiB without a line end",
         [](const std::string& path) {
             WriteFile(path, "begin 644 long\n");
             const std::string chunk(1 << 20, 'M');
             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             for (int i = 0; i < 100; ++i) {
                 ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
             }
             ::close(fd);
         },
         {"long.uud"},
         hugeOutput,
         "Member long.uud has no end line; it may be incomplete.\n"},
        {"a file of NUL bytes",
         [](const std::string& path) { WriteSparseFile(path, 64 << 20, ""); },
         {},
         "",
         "No member found in IN.\n"},
        {"NUL bytes inside a member",
         [](const std::string& path) {
             WriteFile(path, "begin 644 n\n" + std::string(100000, '\0') + "\nend\n");
         },
         {"n.uud"},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Sandbox box;
        c.make(box.in + "in.uue");
        const TreeSnapshot before = SnapshotTree(box.base.path());
        const CliRun run = Decode(box, box.in + "in.uue");
        std::string notice = c.notice;
        if (const std::size_t at = notice.find("IN"); at != std::string::npos) {
            notice.replace(at, 2, box.in + "in.uue");
        }
        EXPECT_EQ(run.status, notice.empty() ? 0 : 1);
        EXPECT_EQ(run.err, notice);
        std::string written;
        for (const std::string& name : c.created) {
            written += WrittenLine(box.out + name, c.output.size());
        }
        EXPECT_EQ(run.out, EmptyStatisticsText(written));
        ExpectOnly(box, before, c.created);
        for (const std::string& name : c.created) {
            EXPECT_EQ(ReadFile(box.out + name), c.output);
        }
    }
}

TEST_F(HostileInput, ADeviceThatNeverEndsIsReadAsTheEmptyFileItsSizeSays) {
    Sandbox box;
    const TreeSnapshot before = SnapshotTree(box.base.path());
    const CliRun run = Decode(box, "/dev/zero");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "No member found in /dev/zero.\n");
    EXPECT_EQ(run.out, EmptyStatisticsText());
    ExpectOnly(box, before, {});
}

// The percentages of every progress line drawn on the terminal, in order.
std::vector<int> DrawnPercentages(const std::string& err) {
    const std::string erase = "\r\x1b[K";
    std::vector<int> percents;
    for (std::size_t at = err.find(erase); at != std::string::npos; at = err.find(erase, at + 1)) {
        const std::size_t start = at + erase.size();
        const std::size_t sign = err.find('%', start);
        if (sign == start + 3) {
            percents.push_back(std::stoi(err.substr(start, 3)));
        }
    }
    return percents;
}

TEST_F(HostileInput, ASparseInputOf3GiBDecodesItsLastMemberWithProgressPast2GiB) {
    Sandbox box;
    const std::string data = RandomBytes(1000, 9);
    WriteSparseFile(box.in + "in.uue", std::int64_t{3} << 30, "\n" + EncodeMember("far.bin", data));
    const TreeSnapshot before = SnapshotTree(box.base.path());
    const CliRun run = Decode(box, box.in + "in.uue", "", true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EmptyStatisticsText(WrittenLine(box.out + "far.bin", data.size())));
    ExpectOnly(box, before, {"far.bin"});
    EXPECT_EQ(ReadFile(box.out + "far.bin"), data);

    // About fifty steps from 0 % to 100 %, never going back; a third of them lie past 2^31 bytes
    // (66.7 %), where a 32-bit position would turn negative and the gauge would stop.
    const std::vector<int> percents = DrawnPercentages(run.err);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(std::set<int>(percents.begin(), percents.end()).size(), 45u);
    EXPECT_GE(std::count_if(percents.begin(), percents.end(), [](int p) { return p > 67 && p < 100; }), 15);
    EXPECT_NE(run.err.find("Decoding: far.bin"), std::string::npos);
    EXPECT_EQ(run.err.substr(run.err.size() - 4), "\r\x1b[K");  // cleared at the end
}

}  // namespace
}  // namespace quenbrix::test
