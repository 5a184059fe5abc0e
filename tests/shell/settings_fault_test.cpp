// The settings save under failure: every call of every file operation the settings file makes is failed
// in turn, and the saving process is killed at every one of those calls and at random instants. A
// failed save stops at the value that failed and keeps the values written before it; a killed save
// leaves the file as it was before or after one whole value was written, never a truncated file.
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
#include "temp_dir.h"

namespace quenbrix::test {
namespace {

enum class IniOp { Read, Create, Write, Flush, Close, Rename, kCount };
constexpr std::array<IniOp, 6> kAllOps = {IniOp::Read,  IniOp::Create, IniOp::Write,
                                          IniOp::Flush, IniOp::Close,  IniOp::Rename};
const char* Name(IniOp op) {
    static constexpr const char* kNames[] = {"read", "create", "write", "flush", "close", "rename"};
    return kNames[static_cast<std::size_t>(op)];
}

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
    int Calls(IniOp op) const { return m_calls[Index(op)]; }
    int AllCalls() const { return m_allCalls; }

    int ReadAll(const std::string& path, std::string& bytes, mode_t& permissions) override {
        if (Enter(IniOp::Read)) {
            return EIO;
        }
        const int result = m_real.ReadAll(path, bytes, permissions);
        Leave();
        return result;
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
    std::array<int, static_cast<std::size_t>(IniOp::kCount)> m_calls{};
    std::array<int, static_cast<std::size_t>(IniOp::kCount)> m_failNth{};
    int m_allCalls = 0;
    int m_dieAt = 0;
    Death m_death = Death::Before;
};

struct Settings {
    std::int32_t top, left;
    std::string startDir, deCodeToDir;
};

// What the desktop program writes when its window closes, value by value, in this order.
void Save(TIniFile& ini, const Settings& s) {
    ini.WriteInteger("Position", "Top", s.top);
    ini.WriteInteger("Position", "Left", s.left);
    ini.WriteString("Config", "StartDir", s.startDir);
    ini.WriteString("Config", "DeCodeToDir", s.deCodeToDir);
}

const Settings kOld = {1, 2, "/old/start/", "Default"};
const Settings kNew = {-8, 300, "/home/ann/uue/", "/home/ann/decoded/"};

// The settings file as the user keeps it: a comment and a section of their own around ours.
std::string Render(const Settings& s) {
    return "; my notes\n[Position]\nTop=" + std::to_string(s.top) + "\nLeft=" + std::to_string(s.left) +
           "\n\n[Config]\nStartDir=" + s.startDir + "\nDeCodeToDir=" + s.deCodeToDir +
           "\n\n[User]\nkeep=me\n";
}

// The file after the first k values of kNew were written over kOld.
std::string StateAfter(int k) {
    Settings s = kOld;
    if (k >= 1) {
        s.top = kNew.top;
    }
    if (k >= 2) {
        s.left = kNew.left;
    }
    if (k >= 3) {
        s.startDir = kNew.startDir;
    }
    if (k >= 4) {
        s.deCodeToDir = kNew.deCodeToDir;
    }
    return Render(s);
}

// Calls of each operation, counted from the start of the save, by the end of each of its four writes.
std::vector<std::array<int, static_cast<std::size_t>(IniOp::kCount)>> CallsAfterEachWrite() {
    TempDir dir;
    WriteFile(dir / "q.INI", StateAfter(0));
    CountingIniFileSystem files;
    TIniFile ini(dir / "q.INI", files);
    std::vector<std::array<int, static_cast<std::size_t>(IniOp::kCount)>> counts;
    auto note = [&] {
        std::array<int, static_cast<std::size_t>(IniOp::kCount)> now{};
        for (IniOp op : kAllOps) {
            now[static_cast<std::size_t>(op)] = files.Calls(op);
        }
        counts.push_back(now);
    };
    ini.WriteInteger("Position", "Top", kNew.top);
    note();
    ini.WriteInteger("Position", "Left", kNew.left);
    note();
    ini.WriteString("Config", "StartDir", kNew.startDir);
    note();
    ini.WriteString("Config", "DeCodeToDir", kNew.deCodeToDir);
    note();
    EXPECT_EQ(ReadFile(dir / "q.INI"), StateAfter(4));
    return counts;
}

TEST(SettingsSave, EveryFailedCallStopsTheSaveAtItsValueAndTheNextSaveCompletes) {
    const auto counts = CallsAfterEachWrite();
    for (IniOp op : kAllOps) {
        const int total = counts.back()[static_cast<std::size_t>(op)];
        EXPECT_GE(total, 4) << Name(op);  // every value reaches every operation
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE(std::string(Name(op)) + " " + std::to_string(n));
            int writtenBefore = 0;  // values whose writes end before that call
            while (counts[static_cast<std::size_t>(writtenBefore)][static_cast<std::size_t>(op)] < n) {
                ++writtenBefore;
            }
            TempDir dir;
            const std::string path = dir / "q.INI";
            WriteFile(path, StateAfter(0));
            CountingIniFileSystem files;
            files.FailNth(op, n);
            TIniFile ini(path, files);
            int errors = 0;
            try {
                Save(ini, kNew);
            } catch (const IniWriteError& error) {
                ++errors;
                EXPECT_STREQ(error.what(), ("Unable to write to " + path).c_str());
            }
            EXPECT_EQ(errors, 1);
            EXPECT_EQ(ReadFile(path), StateAfter(writtenBefore));
            EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"q.INI"});  // no temporary file left
            Save(ini, kNew);  // the next close saves everything
            EXPECT_EQ(ReadFile(path), StateAfter(4));
        }
    }
}

// Runs the save in a child process with the file system given; returns how the child ended.
int SaveInChild(const std::string& path, CountingIniFileSystem& files) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            TIniFile ini(path, files);
            Save(ini, kNew);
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
// was writing when it died (no process is left to remove it).
void ExpectSettingsFileAndAtMostOneTemporary(const TempDir& dir) {
    const std::vector<std::string> names = ListDir(dir.path());
    ASSERT_GE(names.size(), 1u);
    ASSERT_LE(names.size(), 2u);
    EXPECT_EQ(names.back(), "q.INI");
    if (names.size() == 2) {
        EXPECT_EQ(names.front().rfind(".q.INI.", 0), 0u) << names.front();
    }
}

TEST(SettingsSave, AKillAtAnyCallLeavesTheFileBeforeOrAfterOneWholeValue) {
    int totalCalls = 0;
    {
        TempDir dir;
        WriteFile(dir / "q.INI", StateAfter(0));
        CountingIniFileSystem files;
        TIniFile ini(dir / "q.INI", files);
        Save(ini, kNew);
        totalCalls = files.AllCalls();
    }
    ASSERT_GE(totalCalls, 24);
    for (int call = 1; call <= totalCalls; ++call) {
        for (Death how : {Death::Before, Death::After, Death::HalfWritten}) {
            SCOPED_TRACE("killed at call " + std::to_string(call) + ", way " +
                         std::to_string(static_cast<int>(how)));
            TempDir dir;
            const std::string path = dir / "q.INI";
            WriteFile(path, StateAfter(0));
            CountingIniFileSystem files;
            files.DieAt(call, how);
            const int status = SaveInChild(path, files);
            // A half-written death only exists for a write call; elsewhere the save runs to its end.
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            }
            const std::string left = ReadFile(path);
            bool whole = false;
            for (int k = 0; k <= 4; ++k) {
                whole = whole || left == StateAfter(k);
            }
            EXPECT_TRUE(whole) << left;
            ExpectSettingsFileAndAtMostOneTemporary(dir);
            TIniFile ini(path);
            Save(ini, kNew);
            EXPECT_EQ(ReadFile(path), StateAfter(4));
        }
    }
}

TEST(SettingsSave, KilledAtRandomInstantsTheFileIsNeverTruncated) {
    // A child saves the old and the new settings in turn as fast as it can; it is killed after a random
    // wait. Whatever mixture of values the file then holds, it must be a whole file.
    std::mt19937 random(6);
    std::uniform_int_distribution<int> waitMicros(0, 20000);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string path = dir / "q.INI";
        WriteFile(path, Render(kOld));
        const pid_t child = ::fork();
        if (child == 0) {
            TIniFile ini(path);
            for (int i = 0;; ++i) {
                Save(ini, i % 2 == 0 ? kNew : kOld);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(waitMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::string left = ReadFile(path);
        TIniFile ini(path);
        const Settings read = {ini.ReadInteger("Position", "Top", 0), ini.ReadInteger("Position", "Left", 0),
                               ini.ReadString("Config", "StartDir", "?"),
                               ini.ReadString("Config", "DeCodeToDir", "?")};
        EXPECT_TRUE(read.top == kOld.top || read.top == kNew.top) << left;
        EXPECT_TRUE(read.left == kOld.left || read.left == kNew.left) << left;
        EXPECT_TRUE(read.startDir == kOld.startDir || read.startDir == kNew.startDir) << left;
        EXPECT_TRUE(read.deCodeToDir == kOld.deCodeToDir || read.deCodeToDir == kNew.deCodeToDir) << left;
        EXPECT_EQ(left, Render(read));
        ExpectSettingsFileAndAtMostOneTemporary(dir);
    }
}

}  // namespace
}  // namespace quenbrix::test
