// The settings file's real file system with failures and deaths on demand: the n-th call of one
// operation (counted from 1) fails as the system's own failure of that kind would, and the process can
// be killed at the n-th call of all (before it, after it, or halfway through a write), for the tests of
// a save that fails or is killed at any step. A hook runs before each CreateNew, so that a test can
// plant something at the temporary name, and every created name is kept.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ini_file.h"

namespace quenbrix::test {

enum class IniOp {
    Read,
    ReadLink,
    MayWrite,
    MakeDirectory,
    Create,
    Write,
    Flush,
    Close,
    Rename,
    Remove,
    List,
    RemoveUnused,
    kCount
};
// The operation's name for a test's trace ("make directory").
const char* Name(IniOp op);

// How a process dies at the chosen call: before it, after it, or (for a write) halfway through it.
enum class Death { Before, After, HalfWritten };

class FaultyIniFileSystem final : public IniFileSystem {
public:
    // 0 switches the fault off.
    void FailNth(IniOp op, int n) { m_failNth[Index(op)] = n; }
    // 0 switches the death off.
    void DieAt(int call, Death how) {
        m_dieAt = call;
        m_death = how;
    }
    int Calls(IniOp op) const { return m_calls[Index(op)]; }
    int AllCalls() const { return m_allCalls; }

    std::function<void(const std::string& path)> beforeCreate;
    std::vector<std::string> createdNames;

    int ReadAll(const std::string& path, std::string& bytes, IniFileInfo& info) override;
    int ReadLink(const std::string& path, std::string& target) override;
    bool MayWrite(const std::string& path) override;
    int MakeDirectory(const std::string& path) override;
    int CreateNew(const std::string& path, const std::optional<IniFileInfo>& like) override;
    ssize_t Write(int fd, const void* data, std::size_t count) override;
    bool Flush(int fd) override;
    bool Close(int fd) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
    std::vector<std::string> ListNames(const std::string& directory) override;
    bool RemoveIfUnused(const std::string& path) override;

private:
    static std::size_t Index(IniOp op) { return static_cast<std::size_t>(op); }
    // Counts the call and dies before it if so chosen; true when it is to fail.
    bool Enter(IniOp op);
    // Dies after the call if so chosen.
    void Leave() const;

    PosixIniFileSystem m_real;
    std::array<int, static_cast<std::size_t>(IniOp::kCount)> m_calls{};
    std::array<int, static_cast<std::size_t>(IniOp::kCount)> m_failNth{};
    int m_allCalls = 0;
    int m_dieAt = 0;
    Death m_death = Death::Before;
};

}  // namespace quenbrix::test
