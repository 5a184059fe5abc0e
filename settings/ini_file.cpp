#include "ini_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// One line of the file as positions in it: [start, textEnd) is its text, [textEnd, end) its line end
// ("\n", "\r\n", or for a last line without LF "" or a lone "\r").
struct LineSpan {
    std::size_t start = 0;
    std::size_t textEnd = 0;
    std::size_t end = 0;
};

bool IsBlankOrLineEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Calls `visit(line, parsed)` for each section and key line in order, until it returns false. Lines
// of blanks alone name nothing, so a run of them is passed over at once, without looking for each
// line's end.
template <typename Visit>
void ForEachNamedLine(std::string_view bytes, Visit visit) {
    std::size_t next = 0;
    while (next < bytes.size()) {
        std::size_t first = next;
        while (first < bytes.size() && IsBlankOrLineEnd(bytes[first])) {
            ++first;
        }
        if (first == bytes.size()) {
            return;
        }
        LineSpan line;
        line.start = first;
        while (line.start > next && bytes[line.start - 1] != '\n') {
            --line.start;
        }
        const std::size_t lf = bytes.find('\n', first);
        line.end = lf == kNone ? bytes.size() : lf + 1;
        line.textEnd = lf == kNone ? bytes.size() : lf;
        if (bytes[line.textEnd - 1] == '\r') {
            --line.textEnd;  // never below `first`, which is no line end
        }
        const ParsedLine parsed = ParseLine(bytes.substr(line.start, line.textEnd - line.start));
        if (parsed.kind != LineKind::Other && !visit(line, parsed)) {
            return;
        }
        next = line.end;
    }
}

struct KeyLocation {
    std::optional<LineSpan> keyLine;
    // The header or last key line of the section's first occurrence: where a missing key is added.
    std::optional<LineSpan> insertAfter;
};

// Where each of `keys` is, in one pass: the first line naming it, in any occurrence of its section.
std::vector<KeyLocation> Locate(std::string_view bytes, const std::vector<IniKey>& keys) {
    std::vector<KeyLocation> where(keys.size());
    std::vector<char> inSection(keys.size(), 0);
    std::vector<char> inFirstOccurrence(keys.size(), 0);
    std::size_t unfound = keys.size();
    ForEachNamedLine(bytes, [&](const LineSpan& line, const ParsedLine& parsed) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (parsed.kind == LineKind::Section) {
                inSection[i] = SameName(parsed.name, keys[i].section);
                inFirstOccurrence[i] = inSection[i] && !where[i].insertAfter;
                if (inFirstOccurrence[i]) {
                    where[i].insertAfter = line;
                }
            } else if (inSection[i] && !where[i].keyLine) {
                if (SameName(parsed.name, keys[i].key)) {
                    where[i].keyLine = line;
                    --unfound;
                } else if (inFirstOccurrence[i]) {
                    where[i].insertAfter = line;
                }
            }
        }
        return unfound > 0;
    });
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

// Whether the last line of `text` lacks its LF, and whether it holds more than blanks.
struct LastLine {
    bool withoutLf = false;
    bool blank = true;
};

LastLine LastLineOf(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const bool withoutLf = text.back() != '\n';
    std::string_view body = withoutLf ? text : text.substr(0, text.size() - 1);
    body = body.substr(body.rfind('\n') == kNone ? 0 : body.rfind('\n') + 1);
    if (!body.empty() && body.back() == '\r') {
        body.remove_suffix(1);
    }
    return {withoutLf, TrimBlanks(body).empty()};
}

// A value of WriteValues as it acts: later values of a key named twice folded into the first.
struct PendingValue {
    std::string_view section;
    std::string_view key;
    std::string_view text;
};

std::vector<PendingValue> Fold(const std::vector<IniValue>& values) {
    std::vector<PendingValue> folded;
    for (const IniValue& value : values) {
        bool merged = false;
        for (PendingValue& earlier : folded) {
            if (SameName(earlier.section, value.section) && SameName(earlier.key, value.key)) {
                // Written one after the other, the later write replaces the line the earlier one made,
                // in the later one's spelling; a section the earlier one added keeps that spelling.
                earlier.key = value.key;
                earlier.text = value.text;
                merged = true;
            }
        }
        if (!merged) {
            folded.push_back({value.section, value.key, value.text});
        }
    }
    return folded;
}

std::string KeyLine(const PendingValue& value) {
    return std::string(value.key) + "=" + EncodeValue(value.text);
}

// The file text with every value set, as setting them one after the other would make it; every line
// but the keys' own keeps its bytes. Two passes over the file, whatever the number of lines: one to
// find the keys, one to copy the text between the places that change.
std::string WithValues(std::string_view bytes, const std::vector<IniValue>& values) {
    const std::vector<PendingValue> pending = Fold(values);
    std::vector<IniKey> keys;
    for (const PendingValue& value : pending) {
        keys.push_back({value.section, value.key});
    }
    const std::vector<KeyLocation> where = Locate(bytes, keys);

    // What changes, by position in the file: a key line's text replaced, or key lines added after a
    // line's end (where they are added, a line without its LF gets one).
    struct Edit {
        std::size_t from;
        std::size_t to;
        std::string text;
    };
    std::vector<Edit> edits;
    // Sections that are not in the file, in the order of their first value, each with its key lines.
    std::vector<std::pair<std::string_view, std::string>> newSections;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const KeyLocation& at = where[i];
        if (at.keyLine) {
            edits.push_back({at.keyLine->start, at.keyLine->textEnd, KeyLine(pending[i])});
        } else if (at.insertAfter) {
            const std::size_t end = at.insertAfter->end;
            auto added = std::find_if(edits.begin(), edits.end(),
                                      [&](const Edit& e) { return e.from == end && e.to == end; });
            if (added == edits.end()) {
                const bool withoutLf = end == at.insertAfter->textEnd || bytes[end - 1] != '\n';
                edits.push_back({end, end, withoutLf ? "\n" : ""});
                added = edits.end() - 1;
            }
            added->text += KeyLine(pending[i]) + "\n";
        } else {
            auto section = std::find_if(newSections.begin(), newSections.end(),
                                        [&](const auto& s) { return SameName(s.first, pending[i].section); });
            if (section == newSections.end()) {
                newSections.emplace_back(pending[i].section, "");
                section = newSections.end() - 1;
            }
            section->second += KeyLine(pending[i]) + "\n";
        }
    }
    // Lines added after a line's end come before a change of the next line, which starts there.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.from != b.from ? a.from < b.from : a.to < b.to; });

    std::string out;
    std::size_t extra = 0;
    for (const Edit& edit : edits) {
        extra += edit.text.size();
    }
    for (const auto& [section, lines] : newSections) {
        extra += section.size() + lines.size() + 5;
    }
    out.reserve(bytes.size() + extra);
    std::size_t copied = 0;
    for (const Edit& edit : edits) {
        out.append(bytes.substr(copied, edit.from - copied));
        out += edit.text;
        copied = edit.to;
    }
    out.append(bytes.substr(copied));
    for (const auto& [section, lines] : newSections) {
        const LastLine last = LastLineOf(out);
        if (last.withoutLf) {
            out += "\n";
        }
        // A blank line sets the new section apart, unless the file already ends in one.
        if (!last.blank) {
            out += "\n";
        }
        out += "[" + std::string(section) + "]\n" + lines;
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

// Makes `directory` (ending in "/") and every missing directory above it, as "mkdir -p" does; false
// when one of them cannot be made. Existing directories keep their modes.
bool MakeDirectories(IniFileSystem& files, std::string_view directory) {
    while (directory.size() > 1 && directory.back() == '/') {
        directory.remove_suffix(1);
    }
    if (directory.empty() || directory == "/") {
        return false;
    }
    const std::string path(directory);
    int error = files.MakeDirectory(path);
    if (error == ENOENT && MakeDirectories(files, DirectoryOf(directory))) {
        error = files.MakeDirectory(path);
    }
    // Something already there is for the create to judge: a directory made meanwhile serves.
    return error == 0 || error == EEXIST;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = LowerAscii(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

int PosixIniFileSystem::ReadAll(const std::string& path, std::string& bytes, IniFileInfo& info) {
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
        info = {st.st_mode & 0777, st.st_uid, st.st_gid, st.st_nlink};
        bytes.clear();
        // Read straight into the text, in pieces of a size that keeps the calls few for a big file.
        constexpr std::size_t kPiece = 1 << 16;
        // Room for the whole file and one more piece, the read that finds its end.
        bytes.reserve(static_cast<std::size_t>(st.st_size) + kPiece);
        for (;;) {
            const std::size_t had = bytes.size();
            bytes.resize(had + kPiece);
            const ssize_t got = RetryOnInterrupt([&] { return ::read(fd, bytes.data() + had, kPiece); });
            bytes.resize(had + static_cast<std::size_t>(got < 0 ? 0 : got));
            if (got < 0) {
                error = errno;
                break;
            }
            if (got == 0) {
                break;
            }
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

int PosixIniFileSystem::MakeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
}

int PosixIniFileSystem::CreateNew(const std::string& path, const std::optional<IniFileInfo>& like) {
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
    if (like) {
        // The owner first: a change of owner may clear mode bits. Only when they differ, since only
        // root may give a file away.
        if ((st.st_uid != like->owner || st.st_gid != like->group) &&
            ::fchown(fd, like->owner, like->group) != 0) {
            return fail(errno, true);
        }
        // The umask would narrow the old file's bits; fchmod sets them exactly.
        if (::fchmod(fd, like->permissions) != 0) {
            return fail(errno, true);
        }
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

IniSnapshot::IniSnapshot(std::string bytes) : m_bytes(std::move(bytes)) {}

std::vector<std::optional<std::string>> IniSnapshot::Find(const std::vector<IniKey>& keys) const {
    const std::vector<KeyLocation> where = Locate(m_bytes, keys);
    std::vector<std::optional<std::string>> values;
    values.reserve(keys.size());
    for (const KeyLocation& at : where) {
        if (at.keyLine) {
            const std::string_view text =
                std::string_view(m_bytes).substr(at.keyLine->start, at.keyLine->textEnd - at.keyLine->start);
            values.emplace_back(DecodeValue(ParseLine(text).rawValue));
        } else {
            values.emplace_back();
        }
    }
    return values;
}

std::string IniSnapshot::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    std::optional<std::string> value = std::move(Find({{section, key}}).front());
    return value ? std::move(*value) : std::string(defaultValue);
}

IniSnapshot TIniFile::Read() const {
    std::string bytes;
    IniFileInfo info;
    if (m_files.ReadAll(m_fileName, bytes, info) != 0) {
        bytes.clear();
    }
    return IniSnapshot(std::move(bytes));
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    return Read().ReadString(section, key, defaultValue);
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
    IniFileInfo info;
    const int readError = m_files.ReadAll(target, contents, info);
    if (readError != 0 && readError != ENOENT) {
        // Writing anyway would replace a file we could not read with one holding only these keys.
        throw IniWriteError(m_fileName);
    }
    if (readError == 0) {
        // The rename would replace a file that the user may not write, since only the directory's
        // permission counts for it. Root may write every file, but a file without any write bit has
        // been made read-only on purpose.
        const bool readOnly = (info.permissions & 0222) == 0 || !m_files.MayWrite(target);
        // A rename gives the new contents to this name alone; the file's other names would keep the
        // old ones. Rewriting the file in place instead would give up what the rename guarantees
        // (the old contents or the new, never a mixture, whatever happens during the write), so a file
        // with several names is left as it is.
        const bool linked = info.links > 1;
        if (readOnly || linked) {
            throw IniWriteError(m_fileName);
        }
    }
    Replace(target, WithValues(contents, values), readError == 0 ? std::optional(info) : std::nullopt);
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
                       const std::optional<IniFileInfo>& like) {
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
    bool madeDirectories = false;
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        tempName = stem + RandomSuffix();
        fd = m_files.CreateNew(tempName, like);
        if (fd >= 0 || errno == EEXIST) {
            continue;
        }
        // The first save of a new user: the configuration directory is not there yet. Made only now,
        // so that a program started and never closed leaves nothing behind.
        if (errno != ENOENT || madeDirectories || !MakeDirectories(m_files, directory)) {
            break;
        }
        madeDirectories = true;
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
