// What the runs of one call share: every input of a console invocation (all its FILEs, every part of a
// joined input) or of a window's batch (its queue as it runs, files dropped meanwhile included). No
// member of any of these runs may replace one of the inputs, and a name taken again and again is
// numbered on from where the last run left it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "io/file_system.h"

namespace quenbrix {

class DecodeBatch {
public:
    // Protects the file that `path` names (through links) from being replaced by a member. The name
    // is looked at only once a run is about to replace something, so that a batch in which nothing is
    // replaced costs no file system call for it; the same name added twice counts once.
    void AddInput(const std::string& path);

    // The name under which the input that is the file `id` was added; nothing when `id` is no input.
    // Identifies the names added since the last call through `files`.
    const std::string* FindInput(FileSystem& files, const FileId& id);

    // The number to try next for an output `path` that was taken: 1 at first. The caller stores the
    // number after the one it used, so that the next member of that name starts there; the create
    // still decides whether a numbered name is free.
    int& NextNumber(const std::string& path) { return m_nextNumber.try_emplace(path, 1).first->second; }

    // The number of the next mail part without a name that a run of the batch writes: 1, 2, ... over
    // all of the batch's inputs, so that the nameless pictures of several messages take no one name.
    std::size_t NextPartNumber() { return ++m_namelessParts; }
    // How many of those numbers were given out.
    std::size_t PartNumbersGiven() const { return m_namelessParts; }

private:
    std::size_t m_namelessParts = 0;
    std::unordered_set<std::string> m_names;
    std::vector<std::string> m_unidentified;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> m_inputs;
    std::unordered_map<std::string, int> m_nextNumber;
};

}  // namespace quenbrix
