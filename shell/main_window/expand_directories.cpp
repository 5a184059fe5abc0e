/*
 * Replaces each readable directory among the given paths by the regular files directly in it.
 * Directory errors come back as error codes, and a listing counts only when it was read to its
 * end.
 */
#include "main_window/expand_directories.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quenbrix {

namespace {

namespace fs = std::filesystem;

// The regular files directly in `directory`, sorted by name; false when it cannot be read to the end.
bool RegularFilesIn(const std::string& directory, std::vector<std::string>& files) {
    std::error_code error;
    fs::directory_iterator entry(directory, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        // Kept apart from error, so an entry whose kind cannot be told is skipped without ending
        // the walk.
        std::error_code kindError;
        if (entry->is_regular_file(kindError)) {
            files.push_back(entry->path().string());
        }
    }
    if (error) {
        return false;
    }
    std::sort(files.begin(), files.end());
    return true;
}

}  // namespace

std::vector<std::string> ExpandDirectories(const std::vector<std::string>& paths) {
    std::vector<std::string> expanded;
    for (const std::string& path : paths) {
        std::error_code error;
        // Fresh for each path, so names gathered before a failed read are discarded.
        std::vector<std::string> files;
        if (fs::is_directory(path, error) && RegularFilesIn(path, files)) {
            expanded.insert(expanded.end(), files.begin(), files.end());
        } else {
            expanded.push_back(path);
        }
    }
    return expanded;
}

}  // namespace quenbrix
