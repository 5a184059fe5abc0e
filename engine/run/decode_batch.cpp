/*
 * Queues input names unresolved, then turns them into device and inode pairs at the next lookup,
 * so matching ignores how a path is spelled.
 */
#include "run/decode_batch.h"

namespace quenbrix {

void DecodeBatch::AddInput(const std::string& path) {
    if (m_names.insert(path).second) {
        m_unidentified.push_back(path);
    }
}

const std::string* DecodeBatch::FindInput(FileSystem& files, const FileId& id) {
    for (const std::string& name : m_unidentified) {
        if (const std::optional<FileId> input = files.Identify(name, true)) {
            // Of two names for one file, such as hard links, the first added is kept.
            m_inputs.try_emplace({input->device, input->inode}, name);
        }
    }
    m_unidentified.clear();
    const auto found = m_inputs.find({id.device, id.inode});
    return found == m_inputs.end() ? nullptr : &found->second;
}

}  // namespace quenbrix
