// What a directory tree holds, entry by entry, so a test can prove that a run added only what it should
// and altered nothing else. Links are recorded, never followed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenbrix::test {

struct EntryState {
    // 'f' regular file, 'd' directory, 'l' symbolic link, 'p' FIFO, '?' anything else.
    char type = '?';
    mode_t mode = 0;  // permission and special bits (07777)
    std::int64_t size = 0;
    std::uint64_t inode = 0;
    std::int64_t mtimeNanos = 0;
    // A regular file's contents up to kMaxSnapshotContent bytes (larger files are compared by size,
    // inode and modification time), or a link's target.
    std::string data;

    bool operator==(const EntryState&) const = default;
};

inline constexpr std::int64_t kMaxSnapshotContent = 1 << 20;

// The state of one entry, not following a link; nothing when there is no such entry.
std::optional<EntryState> StateOf(const std::string& path);

// Every entry below `root` (which ends in "/"), keyed by its path relative to `root`; directories are
// entered, links are not.
using TreeSnapshot = std::map<std::string, EntryState>;
TreeSnapshot SnapshotTree(const std::string& root);

struct TreeChanges {
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<std::string> changed;
};
// Paths (relative to the root) that appeared, vanished or differ between the two snapshots.
TreeChanges CompareTrees(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace quenbrix::test
