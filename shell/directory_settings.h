// The two directory settings that the whole program shares: where the open dialog starts and where
// decoded members are written. Each holds a directory path (ending in "/") or exactly "Default".
#pragma once

#include <string>

namespace quenbrix {

struct DirectorySettings {
    // "Default": the executable's directory.
    std::string StartDir;
    // "Default": the directory of the file being decoded.
    std::string DeCodeToDir;
};

}  // namespace quenbrix
