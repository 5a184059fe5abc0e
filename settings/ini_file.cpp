#include "ini_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "posix_loops.h"

namespace quenbrix {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::size_t kNone = std::string_view::npos;
// A temporary name is taken only when nothing is there; after this many names that were all taken,
// someone is planting them on purpose and the write gives up.
constexpr int kTempNameAttempts = 100;
// Keeps the temporary name within NAME_MAX even for a settings file with a very long name.
constexpr std::size_t kTempNameStemLimit = 200;
// A temporary name is "." + the file's name (up to the limit above) + "." + this many of kTempLetters.
constexpr std::size_t kTempSuffixLength = 10;
constexpr std::string_view kTempLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// As the system itself counts links in one path: more than this many is a loop.
constexpr int kLinkLimit = 40;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == kNone) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

struct Line {
    std::string_view text;  // without its line end
    std::string_view end;   // "\n", "\r\n", or empty for a last line without one
};

std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        const std::size_t next = lf == kNone ? bytes.size() : lf + 1;
        std::size_t textEnd = lf == kNone ? bytes.size() : lf;
        if (textEnd > start && bytes[textEnd - 1] == '\r') {
            --textEnd;
        }
        lines.push_back({bytes.substr(start, textEnd - start), bytes.substr(textEnd, next - textEnd)});
        start = next;
    }
    return lines;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view rawValue;
};

ParsedLine ParseLine(std::string_view text) {
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
        return {};
    }
    if (trimmed.front() == '[') {
        const std::size_t close = trimmed.find(']');
        if (close == kNone) {
            return {};
        }
        return {LineKind::Section, TrimBlanks(trimmed.substr(1, close - 1)), {}};
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == kNone) {
        return {};
    }
    const std::string_view name = TrimBlanks(trimmed.substr(0, equals));
    if (name.empty()) {
        return {};
    }
    return {LineKind::Key, name, trimmed.substr(equals + 1)};
}

struct KeyLocation {
    std::optional<std::size_t> keyLine;
    // The header or last key line of the section's first occurrence: where a missing key is added.
    std::optional<std::size_t> insertAfter;
};

KeyLocation Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    KeyLocation where;
    bool inSection = false;
    bool inFirstOccurrence = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(lines[i].text);
        if (parsed.kind == LineKind::Section) {
            inSection = SameName(parsed.name, section);
            inFirstOccurrence = inSection && !where.insertAfter;
            if (inFirstOccurrence) {
                where.insertAfter = i;
            }
        } else if (parsed.kind == LineKind::Key && inSection) {
            if (SameName(parsed.name, key)) {
                where.keyLine = i;
                return where;
            }
            if (inFirstOccurrence) {
                where.insertAfter = i;
            }
        }
    }
    return where;
}

bool StartsAndEndsWithQuote(std::string_view text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

std::string_view DecodeValue(std::string_view rawValue) {
    std::string_view value = TrimBlanks(rawValue);
    if (StartsAndEndsWithQuote(value)) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// The exact inverse of DecodeValue for every value without a line end.
std::string EncodeValue(std::string_view value) {
    const bool quote =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || StartsAndEndsWithQuote(value));
    return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

bool FitsOnOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == kNone;
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && FitsOnOneLine(name) && TrimBlanks(name).size() == name.size();
}

bool IsStorableSection(std::string_view section) {
    return IsPlainName(section) && section.find(']') == kNone;
}

bool IsStorableKey(std::string_view key) {
    return IsPlainName(key) && key.find('=') == kNone && key.front() != '[' && key.front() != ';' &&
           key.front() != '#';
}

// The file text with the key set to `value`; every line but the key's own keeps its bytes.
std::string WithValue(std::string_view bytes, std::string_view section, std::string_view key,
                      std::string_view value) {
    const std::vector<Line> lines = SplitLines(bytes);
    const KeyLocation where = Locate(lines, section, key);
    const std::string keyLine = std::string(key) + "=" + EncodeValue(value);

    std::string out;
    out.reserve(bytes.size() + keyLine.size() + section.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == where.keyLine) {
            out += keyLine;
            out += lines[i].end;
            continue;
        }
        out += lines[i].text;
        if (i == where.insertAfter && !where.keyLine) {
            out += lines[i].end.empty() ? "\n" : lines[i].end;
            out += keyLine + "\n";
        } else {
            out += lines[i].end;
        }
    }
    if (!where.keyLine && !where.insertAfter) {
        if (!lines.empty()) {
            if (lines.back().end.empty()) {
                out += "\n";
            }
            // A blank line sets the new section apart, unless the file already ends in one.
            if (!TrimBlanks(lines.back().text).empty()) {
                out += "\n";
            }
        }
        out += "[" + std::string(section) + "]\n" + keyLine + "\n";
    }
    return out;
}

std::string RandomSuffix() {
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, kTempLetters.size() - 1);
    std::string suffix(kTempSuffixLength, ' ');
    for (char& c : suffix) {
        c = kTempLetters[pick(source)];
    }
    return suffix;
}

// The directory part of `path`, up to and including its last "/"; empty for a bare name.
std::string_view DirectoryOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == kNone ? std::string_view() : path.substr(0, slash + 1);
}

// What every temporary name of the file `name` starts with.
std::string TempNamePrefix(std::string_view name) {
    return "." + std::string(name.substr(0, kTempNameStemLimit)) + ".";
}

bool IsTempName(std::string_view entry, std::string_view prefix) {
    return entry.size() == prefix.size() + kTempSuffixLength && entry.starts_with(prefix) &&
           entry.substr(prefix.size()).find_first_not_of(kTempLetters) == kNone;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = LowerAscii(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

int PosixIniFileSystem::ReadAll(const std::string& path, std::string& bytes, mode_t& permissions) {
    // O_NONBLOCK: a FIFO planted at the settings path must not hang the program at start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else {
        permissions = st.st_mode & 0777;
        bytes.clear();
        char buffer[8192];
        for (;;) {
            const ssize_t got = RetryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
            if (got < 0) {
                error = errno;
                break;
            }
            if (got == 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return error;
}

int PosixIniFileSystem::ReadLink(const std::string& path, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0) {
        return errno;
    }
    if (static_cast<std::size_t>(length) == sizeof buffer) {
        return ENAMETOOLONG;  // cut to fit: not the link's whole text
    }
    target.assign(buffer, static_cast<std::size_t>(length));
    return 0;
}

bool PosixIniFileSystem::MayWrite(const std::string& path) {
    // The effective ids, as the write itself would be judged.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

int PosixIniFileSystem::CreateNew(const std::string& path, std::optional<mode_t> permissions) {
    // O_EXCL also refuses a symbolic link at the path, dangling or not.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return fd;
    }
    const auto fail = [&](int error, bool unlink) {
        ::close(fd);
        if (unlink) {
            ::unlink(path.c_str());
        }
        errno = error;
        return -1;
    };
    // Another save's clean-up may have taken the file between its creation and this lock; then the
    // name no longer leads to it, and the caller tries another name.
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        return fail(EEXIST, false);
    }
    // The umask would narrow the old file's bits; fchmod sets them exactly.
    if (permissions && ::fchmod(fd, *permissions) != 0) {
        return fail(errno, true);
    }
    return fd;
}

ssize_t PosixIniFileSystem::Write(int fd, const void* data, std::size_t count) {
    return RetryOnInterrupt([&] { return ::write(fd, data, count); });
}

bool PosixIniFileSystem::Flush(int fd) {
    return ::fsync(fd) == 0;
}

bool PosixIniFileSystem::Close(int fd) {
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return ::close(fd) == 0;
}

bool PosixIniFileSystem::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixIniFileSystem::Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::vector<std::string> PosixIniFileSystem::ListNames(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

bool PosixIniFileSystem::RemoveIfUnused(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Holding the lock while the name goes: a save that creates this file now finds it gone once it
    // has the lock itself (see CreateNew).
    struct stat st {};
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

IniFileSystem& DefaultIniFileSystem() {
    static PosixIniFileSystem instance;
    return instance;
}

IniWriteError::IniWriteError(const std::string& fileName)
    : std::runtime_error("Unable to write to " + fileName) {}

TIniFile::TIniFile(std::string fileName, IniFileSystem& files)
    : m_fileName(std::move(fileName)), m_files(files) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    std::string bytes;
    mode_t permissions = 0;
    if (m_files.ReadAll(m_fileName, bytes, permissions) != 0) {
        return std::string(defaultValue);
    }
    const std::vector<Line> lines = SplitLines(bytes);
    const KeyLocation where = Locate(lines, section, key);
    if (!where.keyLine) {
        return std::string(defaultValue);
    }
    return std::string(DecodeValue(ParseLine(lines[*where.keyLine].text).rawValue));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t defaultValue) const {
    return StrToIntDef(ReadString(section, key, ""), defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    WriteValues({{section, key, std::string(value)}});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteValues(const std::vector<IniValue>& values) {
    for (const IniValue& value : values) {
        if (!IsStorableSection(value.section) || !IsStorableKey(value.key) || !FitsOnOneLine(value.text)) {
            throw IniWriteError(m_fileName);
        }
    }
    const std::string target = FileToReplace();
    std::string contents;
    mode_t permissions = 0;
    const int readError = m_files.ReadAll(target, contents, permissions);
    if (readError != 0 && readError != ENOENT) {
        // Writing anyway would replace a file we could not read with one holding only these keys.
        throw IniWriteError(m_fileName);
    }
    // The rename would replace a file that the user may not write, since only the directory's
    // permission counts for it. Root may write every file, but a file without any write bit has been
    // made read-only on purpose.
    if (readError == 0 && ((permissions & 0222) == 0 || !m_files.MayWrite(target))) {
        throw IniWriteError(m_fileName);
    }
    for (const IniValue& value : values) {
        contents = WithValue(contents, value.section, value.key, value.text);
    }
    Replace(target, contents, readError == 0 ? std::optional<mode_t>(permissions) : std::nullopt);
}

std::string TIniFile::FileToReplace() const {
    std::string path = m_fileName;
    for (int links = 0;; ++links) {
        std::string target;
        const int error = m_files.ReadLink(path, target);
        if (error == EINVAL || error == ENOENT) {
            return path;  // not a link, or nothing there yet: this is the file
        }
        if (error != 0 || links == kLinkLimit || target.empty()) {
            throw IniWriteError(m_fileName);
        }
        path = target.front() == '/' ? target : std::string(DirectoryOf(path)) + target;
    }
}

void TIniFile::Replace(const std::string& target, const std::string& contents,
                       std::optional<mode_t> permissions) {
    // The temporary file must lie in the replaced file's own directory: a rename is atomic only within
    // one file system.
    const std::string directory(DirectoryOf(target));
    const std::string prefix = TempNamePrefix(std::string_view(target).substr(directory.size()));
    for (const std::string& entry : m_files.ListNames(directory.empty() ? "." : directory)) {
        if (IsTempName(entry, prefix)) {
            m_files.RemoveIfUnused(directory + entry);
        }
    }
    const std::string stem = directory + prefix;
    std::string tempName;
    int fd = -1;
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        tempName = stem + RandomSuffix();
        fd = m_files.CreateNew(tempName, permissions);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        throw IniWriteError(m_fileName);
    }
    const auto writeSome = [&](const char* bytes, std::size_t count) {
        return m_files.Write(fd, bytes, count);
    };
    bool written = WriteAllWith(writeSome, contents.data(), contents.size()) && m_files.Flush(fd);
    written = m_files.Close(fd) && written;
    if (!written || !m_files.Rename(tempName, target)) {
        m_files.Remove(tempName);
        throw IniWriteError(m_fileName);
    }
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
    bool negative = false;
    bool hex = false;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // "0x" stands for "$" only at the very start: no blanks or sign may come before it.
        hex = true;
        text.remove_prefix(2);
    } else {
        while (!text.empty() && IsBlank(text.front())) {
            text.remove_prefix(1);
        }
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        if (!text.empty() && text.front() == '$') {
            hex = true;
            text.remove_prefix(1);
        }
    }
    if (text.empty()) {
        return defaultValue;
    }
    const std::uint64_t base = hex ? 16 : 10;
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        const int digit = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) {
            return defaultValue;
        }
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) {
            return defaultValue;
        }
    }
    if (hex) {
        const std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                              : static_cast<std::int64_t>(magnitude));
}

std::string IniFileName(std::string_view executablePath) {
    const std::string_view directory = DirectoryOf(executablePath);
    const std::string_view name = executablePath.substr(directory.size());
    return std::string(directory) + std::string(name.substr(0, name.find('.'))) + ".INI";
}

}  // namespace quenbrix
