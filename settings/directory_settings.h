// The two directory settings that the whole program shares: where the open dialog starts and where
// decoded members are written. Each holds a directory path (normally ending in "/") or the marker.
#pragma once

#include <string>
#include <string_view>

namespace quenbrix {

// What a directory setting holds when the user chose no directory of their own. Only an exact match
// counts: a stored "default" or "DEFAULT" names a directory of that name. What it stands for depends on
// the setting; ask DirectorySettings rather than comparing with it.
inline constexpr std::string_view kDefaultDirSetting = "Default";

struct DirectorySettings {
    std::string StartDir;
    std::string DeCodeToDir;

    // StartDir holds the marker: the open dialog starts in the executable's directory.
    bool StartsInExecutableDirectory() const { return StartDir == kDefaultDirSetting; }
    // DeCodeToDir holds the marker: each member is written into the directory of the file being
    // decoded. The decode run then gets no output directory; only the settings know the marker.
    bool DecodesBesideInput() const { return DeCodeToDir == kDefaultDirSetting; }
};

}  // namespace quenbrix
