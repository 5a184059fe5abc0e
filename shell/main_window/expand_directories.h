// What a drop of paths queues: files as they are, directories as the files in them.
#pragma once

#include <string>
#include <vector>

namespace quenbrix {

// `paths` in order, each one that names a directory (a symbolic link to one included) replaced by the
// regular files directly inside it, sorted by name (byte order); subdirectories, links to them, and
// other entries that are not regular files are left out. A directory that cannot be read stays as
// it is, so that decoding it reports it. Every other path is kept as it is, missing ones too.
std::vector<std::string> ExpandDirectories(const std::vector<std::string>& paths);

}  // namespace quenbrix
