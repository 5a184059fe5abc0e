/*
 * Wraps each operation on the settings file between Enter, which counts the call and may kill the
 * process or order a failure, and Leave, which may kill it once the real call is done. A planted
 * failure returns before the real call and before Leave, except in Close. SIGKILL cannot be
 * caught, so no destructor or handler tidies up, and the disk keeps what an abruptly ended process
 * leaves.
 */
#include "faulty_ini_file_system.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quenbrix::test {

// The table follows the order of IniOp. The assertion compares just the lengths, so reordering the
// enum alone would compile and give wrong names. kCount is no valid argument.
const char* Name(IniOp op) {
    static constexpr const char* kNames[] = {"read",   "read link", "may write", "make directory",
                                             "create", "write",     "flush",     "close",
                                             "rename", "remove",    "list",      "remove unused"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(IniOp::kCount));
    return kNames[static_cast<std::size_t>(op)];
}

// Both counts start at 1, so a 0 in m_dieAt or m_failNth matches no call. m_allCalls runs across
// all operations: DieAt(5, Death::Before) strikes at the fifth call of whatever kind. Where a
// death and a failure fall on the same call, this death comes first.
bool FaultyIniFileSystem::Enter(IniOp op) {
    ++m_allCalls;
    if (m_allCalls == m_dieAt && m_death == Death::Before) {
        ::raise(SIGKILL);
    }
    return ++m_calls[Index(op)] == m_failNth[Index(op)];
}

// m_allCalls still holds the number Enter gave this call, so both ends of a call compare the same
// number.
void FaultyIniFileSystem::Leave() const {
    if (m_allCalls == m_dieAt && m_death == Death::After) {
        ::raise(SIGKILL);
    }
}

int FaultyIniFileSystem::ReadAll(const std::string& path, std::string& bytes, IniFileInfo& info) {
    if (Enter(IniOp::Read)) {
        // The error is the return value here; bytes and info stay untouched.
        return EIO;
    }
    const int result = m_real.ReadAll(path, bytes, info);
    Leave();
    return result;
}

int FaultyIniFileSystem::ReadLink(const std::string& path, std::string& target) {
    if (Enter(IniOp::ReadLink)) {
        return EIO;
    }
    const int result = m_real.ReadLink(path, target);
    Leave();
    return result;
}

bool FaultyIniFileSystem::MayWrite(const std::string& path) {
    if (Enter(IniOp::MayWrite)) {
        return false;
    }
    const bool may = m_real.MayWrite(path);
    Leave();
    return may;
}

int FaultyIniFileSystem::MakeDirectory(const std::string& path) {
    if (Enter(IniOp::MakeDirectory)) {
        return EACCES;
    }
    const int result = m_real.MakeDirectory(path);
    Leave();
    return result;
}

int FaultyIniFileSystem::CreateNew(const std::string& path, const std::optional<IniFileInfo>& like) {
    // Recorded, and the hook run, before Enter, so this also happens for a create that then fails
    // or dies.
    createdNames.push_back(path);
    if (beforeCreate) {
        beforeCreate(path);
    }
    if (Enter(IniOp::Create)) {
        errno = EACCES;
        return -1;
    }
    const int fd = m_real.CreateNew(path, like);
    Leave();
    return fd;
}

ssize_t FaultyIniFileSystem::Write(int fd, const void* data, std::size_t count) {
    if (Enter(IniOp::Write)) {
        errno = ENOSPC;
        return -1;
    }
    // HalfWritten is looked at here alone; if the chosen call is another operation, the process
    // lives on. A write of 9 bytes passes on 4 before the kill.
    if (m_allCalls == m_dieAt && m_death == Death::HalfWritten) {
        m_real.Write(fd, data, count / 2);
        ::raise(SIGKILL);
    }
    const ssize_t put = m_real.Write(fd, data, count);
    Leave();
    return put;
}

bool FaultyIniFileSystem::Flush(int fd) {
    if (Enter(IniOp::Flush)) {
        errno = EIO;
        return false;
    }
    const bool flushed = m_real.Flush(fd);
    Leave();
    return flushed;
}

bool FaultyIniFileSystem::Close(int fd) {
    const bool fail = Enter(IniOp::Close);
    const bool closed = m_real.Close(fd);  // released either way, as on Linux
    Leave();
    // Tested after the real close, so that errno ends as EIO whatever that close set.
    if (fail) {
        errno = EIO;
        return false;
    }
    return closed;
}

bool FaultyIniFileSystem::Rename(const std::string& from, const std::string& to) {
    if (Enter(IniOp::Rename)) {
        errno = EIO;
        return false;
    }
    const bool renamed = m_real.Rename(from, to);
    Leave();
    return renamed;
}

bool FaultyIniFileSystem::Remove(const std::string& path) {
    if (Enter(IniOp::Remove)) {
        errno = EIO;
        return false;
    }
    const bool removed = m_real.Remove(path);
    Leave();
    return removed;
}

std::vector<std::string> FaultyIniFileSystem::ListNames(const std::string& directory) {
    if (Enter(IniOp::List)) {
        // The result carries no error, so a planted failure looks like an empty directory.
        return {};
    }
    std::vector<std::string> names = m_real.ListNames(directory);
    Leave();
    return names;
}

bool FaultyIniFileSystem::RemoveIfUnused(const std::string& path) {
    if (Enter(IniOp::RemoveUnused)) {
        return false;
    }
    const bool removed = m_real.RemoveIfUnused(path);
    Leave();
    return removed;
}

}  // namespace quenbrix::test
