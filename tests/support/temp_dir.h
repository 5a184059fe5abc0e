// Files for tests: a fresh directory removed with everything in it, and whole-file read and write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenbrix::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory, ending in "/".
    const std::string& path() const { return m_path; }
    std::string operator/(std::string_view name) const { return m_path + std::string(name); }

private:
    std::string m_path;
};

void WriteFile(const std::string& path, std::string_view bytes);
// A file of `hole` bytes that read as NUL but take no disk space, followed by `tail`.
void WriteSparseFile(const std::string& path, std::int64_t hole, std::string_view tail);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Names of the entries of a directory, sorted, "." and ".." left out.
std::vector<std::string> ListDir(const std::string& path);

}  // namespace quenbrix::test
