// The settings save under failure: every call of every file operation the settings file makes is failed
// in turn, and the saving process is killed at every one of those calls and at random instants. A
// failed save changes nothing; a killed save leaves the file with all the old values or all the new
// ones, never a truncated file and never a mixture, and the temporary file it may leave behind is
// removed by the next save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "faulty_ini_file_system.h"
#include "ini_file.h"
#include "settings_store.h"
#include "temp_dir.h"

namespace quenbrix::test {
namespace {

// The calls that a save over an existing file cannot do without; listing the directory and removing
// old temporary files only tidy up, and a directory is made only for a file that has none.
constexpr std::array<IniOp, 8> kAllOps = {IniOp::Read,  IniOp::ReadLink, IniOp::MayWrite, IniOp::Create,
                                          IniOp::Write, IniOp::Flush,    IniOp::Close,    IniOp::Rename};

using OpCounts = std::array<int, static_cast<std::size_t>(IniOp::kCount)>;

const StoredSettings kOld = {{1, 2}, {"/old/start/", "Default"}, {false, ExistingFileChoice::AskFirst}};
const StoredSettings kNew = {
    {-8, 300}, {"/home/ann/uue/", "/home/ann/decoded/"}, {true, ExistingFileChoice::Rename}};

// The settings file as the user keeps it: a comment and a section of their own around ours.
std::string Render(const StoredSettings& s) {
    std::map<std::string, std::string> texts;
    for (const IniValue& value : SettingsStore::ValuesToSave(s)) {
        texts[std::string(value.key)] = value.text;
    }
    return "; my notes\n[Position]\nTop=" + texts.at("Top") + "\nLeft=" + texts.at("Left") +
           "\n\n[Config]\nStartDir=" + texts.at("StartDir") + "\nDeCodeToDir=" + texts.at("DeCodeToDir") +
           "\nKeepLongNames=" + texts.at("KeepLongNames") + "\nExistingFiles=" + texts.at("ExistingFiles") +
           "\nIncompleteYenc=" + texts.at("IncompleteYenc") + "\n\n[User]\nkeep=me\n";
}

// Calls of each operation in one whole save of kNew over kOld.
OpCounts CallsOfOneSave() {
    TempDir dir;
    WriteFile(dir / "q.INI", Render(kOld));
    FaultyIniFileSystem files;
    SettingsStore(dir / "q.INI", files).Save(kNew);
    EXPECT_EQ(ReadFile(dir / "q.INI"), Render(kNew));
    EXPECT_EQ(files.Calls(IniOp::Rename), 1) << "not one replacement";
    OpCounts calls{};
    for (std::size_t op = 0; op < calls.size(); ++op) {
        calls[op] = files.Calls(static_cast<IniOp>(op));
    }
    return calls;
}

TEST(SettingsSave, EveryFailedCallLeavesTheOldFileAndTheNextSaveCompletes) {
    const OpCounts calls = CallsOfOneSave();
    for (IniOp op : kAllOps) {
        const int total = calls[static_cast<std::size_t>(op)];
        EXPECT_GE(total, 1) << Name(op);
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE(std::string(Name(op)) + " " + std::to_string(n));
            TempDir dir;
            const std::string path = dir / "q.INI";
            WriteFile(path, Render(kOld));
            FaultyIniFileSystem files;
            files.FailNth(op, n);
            const SettingsStore store(path, files);
            int errors = 0;
            try {
                store.Save(kNew);
            } catch (const IniWriteError& error) {
                ++errors;
                EXPECT_STREQ(error.what(), ("Unable to write to " + path).c_str());
            }
            EXPECT_EQ(errors, 1);
            EXPECT_EQ(ReadFile(path), Render(kOld));
            EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"q.INI"});  // no temporary file left
            store.Save(kNew);  // the next close saves everything
            EXPECT_EQ(ReadFile(path), Render(kNew));
        }
    }
}

// Runs the save in a child process with the file system given; returns how the child ended.
int SaveInChild(const std::string& path, FaultyIniFileSystem& files) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            SettingsStore(path, files).Save(kNew);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The directory after a killed save: the settings file, and at most the one temporary file the save
// was writing when it died (no process was left to remove it).
void ExpectSettingsFileAndAtMostOneTemporary(const TempDir& dir) {
    const std::vector<std::string> names = ListDir(dir.path());
    ASSERT_GE(names.size(), 1u);
    ASSERT_LE(names.size(), 2u);
    EXPECT_EQ(names.back(), "q.INI");
    if (names.size() == 2) {
        EXPECT_EQ(names.front().rfind(".q.INI.", 0), 0u) << names.front();
    }
}

// The next save after a kill writes everything and takes away what the killed one left behind.
void ExpectTheNextSaveCompletesAndTidiesUp(const TempDir& dir) {
    SettingsStore(dir / "q.INI", DefaultIniFileSystem()).Save(kNew);
    EXPECT_EQ(ReadFile(dir / "q.INI"), Render(kNew));
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"q.INI"});
}

TEST(SettingsSave, AKillAtAnyCallLeavesAllTheOldValuesOrAllTheNewOnes) {
    int totalCalls = 0;
    {
        TempDir dir;
        WriteFile(dir / "q.INI", Render(kOld));
        FaultyIniFileSystem files;
        SettingsStore(dir / "q.INI", files).Save(kNew);
        totalCalls = files.AllCalls();
    }
    ASSERT_GE(totalCalls, 9);
    int temporariesLeft = 0;
    for (int call = 1; call <= totalCalls; ++call) {
        for (Death how : {Death::Before, Death::After, Death::HalfWritten}) {
            SCOPED_TRACE("killed at call " + std::to_string(call) + ", way " +
                         std::to_string(static_cast<int>(how)));
            TempDir dir;
            const std::string path = dir / "q.INI";
            WriteFile(path, Render(kOld));
            FaultyIniFileSystem files;
            files.DieAt(call, how);
            const int status = SaveInChild(path, files);
            // A half-written death only exists for a write call; elsewhere the save runs to its end.
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            }
            const std::string left = ReadFile(path);
            EXPECT_TRUE(left == Render(kOld) || left == Render(kNew)) << left;
            ExpectSettingsFileAndAtMostOneTemporary(dir);
            temporariesLeft += ListDir(dir.path()).size() == 2 ? 1 : 0;
            ExpectTheNextSaveCompletesAndTidiesUp(dir);
        }
    }
    EXPECT_GT(temporariesLeft, 0) << "no kill left a temporary file for the next save to remove";
}

TEST(SettingsSave, KilledAtRandomInstantsTheFileIsNeverTruncatedOrMixed) {
    // A child saves the old and the new settings in turn as fast as it can; it is killed after a random
    // wait. The file must then hold one of the two whole.
    std::mt19937 random(6);
    std::uniform_int_distribution<int> waitMicros(0, 20000);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string path = dir / "q.INI";
        WriteFile(path, Render(kOld));
        const pid_t child = ::fork();
        if (child == 0) {
            const SettingsStore store(path, DefaultIniFileSystem());
            for (int i = 0;; ++i) {
                store.Save(i % 2 == 0 ? kNew : kOld);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(waitMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::string left = ReadFile(path);
        EXPECT_TRUE(left == Render(kOld) || left == Render(kNew)) << left;
        ExpectSettingsFileAndAtMostOneTemporary(dir);
        ExpectTheNextSaveCompletesAndTidiesUp(dir);
    }
}

}  // namespace
}  // namespace quenbrix::test
