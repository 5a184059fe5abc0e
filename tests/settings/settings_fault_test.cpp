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

#include "ini_file.h"
#include "settings_store.h"
#include "temp_dir.h"

namespace quenbrix::test {
namespace {

enum class IniOp {
    Read,
    ReadLink,
    MayWrite,
    Create,
    Write,
    Flush,
    Close,
    Rename,
    List,
    RemoveUnused,
    kCount
};
// The calls that a save cannot do without; listing the directory and removing old temporary files
// only tidy up.
constexpr std::array<IniOp, 8> kAllOps = {IniOp::Read,  IniOp::ReadLink, IniOp::MayWrite, IniOp::Create,
                                          IniOp::Write, IniOp::Flush,    IniOp::Close,    IniOp::Rename};
const char* Name(IniOp op) {
    static constexpr const char* kNames[] = {"read",  "read link", "may write", "create", "write",
                                             "flush", "close",     "rename",    "list",   "remove unused"};
    return kNames[static_cast<std::size_t>(op)];
}

using OpCounts = std::array<int, static_cast<std::size_t>(IniOp::kCount)>;

// How a process dies at the chosen call: before it, after it, or (for a write) halfway through it.
enum class Death { Before, After, HalfWritten };

// The real file system, counting every call; the n-th call of one operation can fail, and the process
// can be killed at the n-th call of all.
class CountingIniFileSystem final : public IniFileSystem {
public:
    void FailNth(IniOp op, int n) { m_failNth[Index(op)] = n; }
    void DieAt(int call, Death how) {
        m_dieAt = call;
        m_death = how;
    }
    const OpCounts& Calls() const { return m_calls; }
    int AllCalls() const { return m_allCalls; }

    int ReadAll(const std::string& path, std::string& bytes, mode_t& permissions) override {
        if (Enter(IniOp::Read)) {
            return EIO;
        }
        const int result = m_real.ReadAll(path, bytes, permissions);
        Leave();
        return result;
    }
    int ReadLink(const std::string& path, std::string& target) override {
        if (Enter(IniOp::ReadLink)) {
            return EIO;
        }
        const int result = m_real.ReadLink(path, target);
        Leave();
        return result;
    }
    bool MayWrite(const std::string& path) override {
        if (Enter(IniOp::MayWrite)) {
            return false;
        }
        const bool may = m_real.MayWrite(path);
        Leave();
        return may;
    }
    int CreateNew(const std::string& path, std::optional<mode_t> permissions) override {
        if (Enter(IniOp::Create)) {
            errno = EACCES;
            return -1;
        }
        const int fd = m_real.CreateNew(path, permissions);
        Leave();
        return fd;
    }
    ssize_t Write(int fd, const void* data, std::size_t count) override {
        if (Enter(IniOp::Write)) {
            errno = ENOSPC;
            return -1;
        }
        if (m_allCalls == m_dieAt && m_death == Death::HalfWritten) {
            m_real.Write(fd, data, count / 2);
            ::raise(SIGKILL);
        }
        const ssize_t put = m_real.Write(fd, data, count);
        Leave();
        return put;
    }
    bool Flush(int fd) override {
        if (Enter(IniOp::Flush)) {
            errno = EIO;
            return false;
        }
        const bool flushed = m_real.Flush(fd);
        Leave();
        return flushed;
    }
    bool Close(int fd) override {
        const bool fail = Enter(IniOp::Close);
        const bool closed = m_real.Close(fd);  // released either way, as on Linux
        Leave();
        return fail ? (errno = EIO, false) : closed;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        if (Enter(IniOp::Rename)) {
            errno = EIO;
            return false;
        }
        const bool renamed = m_real.Rename(from, to);
        Leave();
        return renamed;
    }
    // Only ever removes the save's own temporary file; not one of the operations under test.
    bool Remove(const std::string& path) override { return m_real.Remove(path); }
    // Counted, so that a kill can come at them, and never failed.
    std::vector<std::string> ListNames(const std::string& directory) override {
        Enter(IniOp::List);
        std::vector<std::string> names = m_real.ListNames(directory);
        Leave();
        return names;
    }
    bool RemoveIfUnused(const std::string& path) override {
        Enter(IniOp::RemoveUnused);
        const bool removed = m_real.RemoveIfUnused(path);
        Leave();
        return removed;
    }

private:
    static std::size_t Index(IniOp op) { return static_cast<std::size_t>(op); }
    // Counts the call, dies before it if so chosen; true when it is to fail.
    bool Enter(IniOp op) {
        ++m_allCalls;
        if (m_allCalls == m_dieAt && m_death == Death::Before) {
            ::raise(SIGKILL);
        }
        return ++m_calls[Index(op)] == m_failNth[Index(op)];
    }
    void Leave() const {
        if (m_allCalls == m_dieAt && m_death == Death::After) {
            ::raise(SIGKILL);
        }
    }

    PosixIniFileSystem m_real;
    OpCounts m_calls{};
    OpCounts m_failNth{};
    int m_allCalls = 0;
    int m_dieAt = 0;
    Death m_death = Death::Before;
};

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
           "\n\n[User]\nkeep=me\n";
}

// Calls of each operation in one whole save of kNew over kOld.
OpCounts CallsOfOneSave() {
    TempDir dir;
    WriteFile(dir / "q.INI", Render(kOld));
    CountingIniFileSystem files;
    SettingsStore(dir / "q.INI", files).Save(kNew);
    EXPECT_EQ(ReadFile(dir / "q.INI"), Render(kNew));
    EXPECT_EQ(files.Calls()[static_cast<std::size_t>(IniOp::Rename)], 1) << "not one replacement";
    return files.Calls();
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
            CountingIniFileSystem files;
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
int SaveInChild(const std::string& path, CountingIniFileSystem& files) {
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
        CountingIniFileSystem files;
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
            CountingIniFileSystem files;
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
