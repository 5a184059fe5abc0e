// A directory tree held in memory for the decode-run fuzz target: directories, regular files, symbolic
// links and FIFOs under one root, with the POSIX semantics the engine relies on: a create fails with
// EEXIST on any entry at its name and never follows a link; a removal removes a link itself and fails
// on a directory; paths through a missing directory or a file fail with ENOENT or ENOTDIR; links are
// followed only where the caller asks. A FIFO opened for reading is a stream that hands out its bytes
// in pieces of a pseudo-random size. Nothing touches the disk, so a run costs no system call and the
// tree is compared entry by entry in memory.
//
// The entries are a test::TreeSnapshot keyed by the path relative to the root, as SnapshotTree gives a
// real tree: the fuzz target copies it before a run and compares it after. Every file gets an inode
// number of its own and a new modification stamp when it is written, so a replaced or rewritten entry
// shows as changed. Calls may come from the engine's writing helper too; they are serialised.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "io/file_system.h"
#include "tree_snapshot.h"

namespace quenbrix::fuzz {

class SandboxFileSystem final : public FileSystem {
public:
    // `root` ends in "/".
    explicit SandboxFileSystem(std::string root) : m_root(std::move(root)) {}

    // The tree, relative to the root; the root itself is a directory that is always there.
    test::TreeSnapshot entries;
    // The most a stream read hands out (at least 1).
    std::size_t maxChunk = 1;

    const std::string& Root() const { return m_root; }

    void AddDirectory(const std::string& rel) { Add(rel, 'd', {}); }
    void AddFile(const std::string& rel, std::string data) { Add(rel, 'f', std::move(data)); }
    void AddLink(const std::string& rel, std::string target) { Add(rel, 'l', std::move(target)); }
    // A FIFO whose reader gets `data`, then the end.
    void AddFifo(const std::string& rel, std::string data = {}) { Add(rel, 'p', std::move(data)); }

    int OpenForRead(const std::string& path) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::string rel;
        if (!Resolve(path, true, rel)) {
            return -1;
        }
        const auto found = entries.find(rel);
        if (rel.empty() || found == entries.end()) {
            errno = found == entries.end() && !rel.empty() ? ENOENT : EISDIR;
            return -1;
        }
        return NewFd(rel, found->second.type == 'p', false);
    }

    int OpenForWrite(const std::string& path) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::string rel;
        if (!ResolveParent(path, rel)) {
            return -1;
        }
        if (rel.empty() || entries.count(rel) > 0) {
            errno = EEXIST;
            return -1;
        }
        Add(rel, 'f', {});
        return NewFd(rel, false, true);
    }

    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto open = m_open.find(fd);
        if (open == m_open.end() || open->second.stream || offset < 0) {
            errno = open == m_open.end() ? EBADF : ESPIPE;
            return -1;
        }
        const test::EntryState* entry = EntryOf(open->second);
        if (entry == nullptr || entry->type == 'd') {
            errno = entry == nullptr ? EBADF : EISDIR;
            return -1;
        }
        const std::size_t at = std::min(entry->data.size(), static_cast<std::size_t>(offset));
        const std::size_t got = std::min(count, entry->data.size() - at);
        std::memcpy(buffer, entry->data.data() + at, got);
        return static_cast<ssize_t>(got);
    }

    bool IsStream(int fd) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto open = m_open.find(fd);
        return open != m_open.end() && open->second.stream;
    }

    ssize_t Read(int fd, void* buffer, std::size_t count) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto open = m_open.find(fd);
        const test::EntryState* entry = open == m_open.end() ? nullptr : EntryOf(open->second);
        if (entry == nullptr || !open->second.stream) {
            errno = EBADF;
            return -1;
        }
        Open& stream = open->second;
        FUZZ_CHECK(!stream.ended, "a stream read again after it ended");
        stream.seed = stream.seed * 1103515245u + 12345u;
        const std::size_t chunk = 1 + (stream.seed >> 8) % std::max<std::size_t>(1, maxChunk);
        const std::size_t got = std::min({count, chunk, entry->data.size() - stream.at});
        std::memcpy(buffer, entry->data.data() + stream.at, got);
        stream.at += got;
        stream.ended = got == 0 && count > 0;
        return static_cast<ssize_t>(got);
    }

    ssize_t Write(int fd, const void* buffer, std::size_t count) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto open = m_open.find(fd);
        test::EntryState* entry =
            open == m_open.end() || !open->second.write ? nullptr : EntryOf(open->second);
        if (entry == nullptr) {
            errno = EBADF;
            return -1;
        }
        entry->data.append(static_cast<const char*>(buffer), count);
        entry->size = static_cast<std::int64_t>(entry->data.size());
        entry->mtimeNanos = ++m_stamp;
        return static_cast<ssize_t>(count);
    }

    bool Close(int fd) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_open.erase(fd) > 0;
    }

    std::int64_t Size(int fd) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto open = m_open.find(fd);
        const test::EntryState* entry = open == m_open.end() ? nullptr : EntryOf(open->second);
        if (entry == nullptr || open->second.stream) {
            return -1;
        }
        return static_cast<std::int64_t>(entry->data.size());
    }

    EntryKind Lookup(const std::string& path, bool followLinks) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::string rel;
        if (!Resolve(path, followLinks, rel)) {
            return EntryKind::None;
        }
        const auto found = entries.find(rel);
        if (rel.empty() || (found != entries.end() && found->second.type == 'd')) {
            return EntryKind::Directory;
        }
        return found == entries.end() ? EntryKind::None : EntryKind::Other;
    }

    bool Remove(const std::string& path) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::string rel;
        if (!ResolveParent(path, rel)) {
            return false;
        }
        const auto found = entries.find(rel);
        if (rel.empty() || (found != entries.end() && found->second.type == 'd')) {
            errno = EISDIR;
            return false;
        }
        if (found == entries.end()) {
            errno = ENOENT;
            return false;
        }
        entries.erase(found);
        ++m_removals;
        return true;
    }

    std::optional<FileId> Identify(const std::string& path, bool followLinks) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::string rel;
        if (!Resolve(path, followLinks, rel)) {
            return std::nullopt;
        }
        const auto found = entries.find(rel);
        if (rel.empty()) {
            return FileId{1, 1};
        }
        if (found == entries.end()) {
            errno = ENOENT;
            return std::nullopt;
        }
        return FileId{1, found->second.inode};
    }

private:
    struct Open {
        std::string rel;
        std::uint64_t inode = 0;
        // The entry, as long as nothing was removed since it was looked up.
        test::EntryState* entry = nullptr;
        std::uint64_t removals = 0;
        bool write = false;
        bool stream = false;
        std::size_t at = 0;
        std::uint32_t seed = 1;
        bool ended = false;
    };

    void Add(const std::string& rel, char type, std::string data) {
        test::EntryState& entry = entries[rel];
        entry.type = type;
        entry.mode = type == 'l' ? 0777 : type == 'd' ? 0755 : 0644;
        entry.size = type == 'f' ? static_cast<std::int64_t>(data.size()) : 0;
        entry.inode = ++m_inodes;
        entry.mtimeNanos = ++m_stamp;
        entry.data = std::move(data);
    }

    int NewFd(const std::string& rel, bool stream, bool write) {
        const int fd = m_nextFd++;
        Open& open = m_open[fd];
        open.rel = rel;
        open.inode = entries[rel].inode;
        open.write = write;
        open.stream = stream;
        return fd;
    }

    // The entry an open descriptor stands for, as long as that entry was not removed or replaced.
    test::EntryState* EntryOf(Open& open) {
        if (open.entry == nullptr || open.removals != m_removals) {
            const auto found = entries.find(open.rel);
            open.entry =
                found == entries.end() || found->second.inode != open.inode ? nullptr : &found->second;
            open.removals = m_removals;
        }
        return open.entry;
    }

    // The components of `path` below the root, "." dropped and ".." taken back; false (errno ENOENT)
    // for a path that leaves the root.
    bool Components(const std::string& path, std::vector<std::string>& parts) const {
        if (path.compare(0, m_root.size(), m_root) != 0) {
            errno = ENOENT;
            return false;
        }
        for (std::size_t at = m_root.size(); at <= path.size();) {
            const std::size_t slash = std::min(path.find('/', at), path.size());
            const std::string part = path.substr(at, slash - at);
            if (part == "..") {
                if (parts.empty()) {
                    errno = ENOENT;
                    return false;
                }
                parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            at = slash + 1;
        }
        return true;
    }

    // The directory entries `parts` walk through, following links on the way: `rel` is where the walk
    // ends (the last component itself is not looked at).
    bool WalkDirectories(std::vector<std::string> parts, std::string& rel, int depth = 0) const {
        rel.clear();
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            const std::string next = rel.empty() ? parts[i] : rel + "/" + parts[i];
            const auto found = entries.find(next);
            if (found == entries.end()) {
                errno = ENOENT;
                return false;
            }
            if (found->second.type == 'l') {
                std::string target;
                if (depth > 8 || !Follow(rel, found->second.data, target, depth + 1)) {
                    errno = depth > 8 ? ELOOP : errno;
                    return false;
                }
                rel = target;
                continue;
            }
            if (found->second.type != 'd') {
                errno = ENOTDIR;
                return false;
            }
            rel = next;
        }
        return true;
    }

    // The entry a link in directory `dir` with `target` leads to, followed to its end.
    bool Follow(const std::string& dir, const std::string& target, std::string& rel, int depth) const {
        std::vector<std::string> parts;
        if (!Components(m_root + dir + (dir.empty() ? "" : "/") + target, parts)) {
            return false;
        }
        return ResolveParts(parts, true, rel, depth);
    }

    bool ResolveParts(const std::vector<std::string>& parts, bool followLinks, std::string& rel,
                      int depth) const {
        if (parts.empty()) {
            rel.clear();
            return true;
        }
        std::string dir;
        if (!WalkDirectories(parts, dir, depth)) {
            return false;
        }
        rel = dir.empty() ? parts.back() : dir + "/" + parts.back();
        const auto found = entries.find(rel);
        if (followLinks && found != entries.end() && found->second.type == 'l') {
            if (depth > 8) {
                errno = ELOOP;
                return false;
            }
            return Follow(dir, found->second.data, rel, depth + 1);
        }
        return true;
    }

    bool Resolve(const std::string& path, bool followLinks, std::string& rel) const {
        // Most paths are a name in a directory that is there: no walk for those.
        const std::size_t slash = path.find('/', m_root.size());
        if (path.compare(0, m_root.size(), m_root) == 0 && slash != std::string::npos &&
            path.find('/', slash + 1) == std::string::npos) {
            const std::string name = path.substr(slash + 1);
            const auto dir = entries.find(path.substr(m_root.size(), slash - m_root.size()));
            if (dir != entries.end() && dir->second.type == 'd' && name != "." && name != ".." &&
                !name.empty()) {
                rel = dir->first + "/" + name;
                const auto found = entries.find(rel);
                if (!followLinks || found == entries.end() || found->second.type != 'l') {
                    return true;
                }
            }
        }
        std::vector<std::string> parts;
        return Components(path, parts) && ResolveParts(parts, followLinks, rel, 0);
    }

    // The entry a create or a removal concerns: the last component itself, in a directory that exists.
    bool ResolveParent(const std::string& path, std::string& rel) const { return Resolve(path, false, rel); }

    const std::string m_root;
    std::mutex m_mutex;
    std::map<int, Open> m_open;
    int m_nextFd = 100;
    std::uint64_t m_inodes = 1;
    std::uint64_t m_removals = 0;
    std::int64_t m_stamp = 0;
};

}  // namespace quenbrix::fuzz
