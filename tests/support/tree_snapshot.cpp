/*
 * Records a directory tree as a sorted map from relative path to entry state, and compares two
 * such maps. SnapshotTree starts Walk at the root, Walk asks StateOf about each name and calls
 * itself for directories, and StateOf reads file contents through ReadUpTo. An entry that vanishes
 * before its lstat is left out, but a directory that cannot be listed or a file that cannot be
 * opened throws.
 */
#include "tree_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace quenbrix::test {

namespace {

std::string ReadUpTo(const std::string& path, std::int64_t size) {
    // O_NONBLOCK so that a FIFO planted as a regular-looking name can never hang a snapshot.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        throw std::runtime_error("snapshot cannot open " + path);
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Reads may come back short, so they are added up. A file that shrank since its lstat gives
    // fewer bytes, and the resize below drops the unused rest.
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got <= 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(have);
    return bytes;
}

// The relative path is empty for the root and otherwise ends in "/", so names can be appended
// directly.
void Walk(const std::string& root, const std::string& relative, TreeSnapshot& snapshot) {
    DIR* dir = ::opendir((root + relative).c_str());
    if (dir == nullptr) {
        throw std::runtime_error("snapshot cannot list " + root + relative);
    }
    // All names are collected and the directory closed before going deeper, so the depth of the
    // tree does not add open directories.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);

    for (const std::string& name : names) {
        const std::string rel = relative + name;
        const std::string full = root + rel;
        const std::optional<EntryState> state = StateOf(full);
        if (!state) {
            continue;  // vanished while listing
        }
        snapshot[rel] = *state;
        if (state->type == 'd') {
            Walk(root, rel + "/", snapshot);
        }
    }
}

}  // namespace

std::optional<EntryState> StateOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    EntryState state;
    state.mode = st.st_mode & 07777;
    state.size = st.st_size;
    state.inode = st.st_ino;
    state.mtimeNanos = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
        state.type = 'f';
        // For a larger file the data stays empty, and a change has to show in its other fields.
        if (st.st_size <= kMaxSnapshotContent) {
            state.data = ReadUpTo(path, st.st_size);
        }
    } else if (S_ISDIR(st.st_mode)) {
        state.type = 'd';
        state.size = 0;        // directory sizes follow their entries, which are compared one by one
        state.mtimeNanos = 0;  // likewise
    } else if (S_ISLNK(st.st_mode)) {
        state.type = 'l';
        std::string target(4096, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        // readlink adds no terminating NUL, so its result alone gives the length; a failure leaves
        // an empty target.
        target.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        state.data = target;
    } else if (S_ISFIFO(st.st_mode)) {
        state.type = 'p';
    }
    return state;
}

TreeSnapshot SnapshotTree(const std::string& root) {
    TreeSnapshot snapshot;
    Walk(root, "", snapshot);
    return snapshot;
}

// A renamed file shows up as one path removed and one added. A file replaced by an equal copy with
// another inode counts as changed. Each list comes out in path order, as the maps are sorted.
TreeChanges CompareTrees(const TreeSnapshot& before, const TreeSnapshot& after) {
    TreeChanges changes;
    for (const auto& [path, state] : before) {
        const auto found = after.find(path);
        if (found == after.end()) {
            changes.removed.push_back(path);
        } else if (!(found->second == state)) {
            changes.changed.push_back(path);
        }
    }
    for (const auto& [path, state] : after) {
        if (before.find(path) == before.end()) {
            changes.added.push_back(path);
        }
    }
    return changes;
}

}  // namespace quenbrix::test
