// The settings file: an INI file of "[Section]" lines, each followed by "Key=Value" lines, read and
// written one value at a time.
//
// Layout as this reader and writer treat it:
// - Lines end in LF or CR LF; a line of a CR LF file reads without its CR. Lines that we add end in LF.
// - A section line is "[" name "]" (blanks around the line and the name are ignored, anything after
//   the "]" too). A key line is name "=" value (blanks around the name ignored, the value runs to the
//   line end). Lines starting with ";" or "#", blank lines, key lines before the first section and any
//   other text are kept but never match.
// - Section and key names match regardless of ASCII case. A section may appear more than once: a key
//   is looked up in all of them, and the first line naming it holds its value.
// - Values: blanks (spaces and tabs) around the value are not part of it, and then one pair of
//   surrounding double quotes is removed. A value that has a blank at either end, or that starts and
//   ends with a double quote, is written inside a pair of double quotes; any other value as it stands.
//   So every value without a line end (of any length, with any blanks) reads back exactly as written.
//
// Every write reads the file afresh, changes only the lines of the keys it sets (or adds the keys, and
// their sections if needed) and puts the whole new file in place at once: a temporary file in the same
// directory is written, flushed to the disk and renamed over the old one, so a crash or a full disk
// leaves either the old file or the new one, never a truncated file and never some of the values.
//
// The settings file is the user's: a file that the user may not write, or that carries no write
// permission for anyone, is not replaced (the write fails); a symbolic link is written through (its
// final target is replaced, in the target's own directory, and the link stays).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quenbrix {

// The file operations the settings file needs, behind an interface so that tests can make any one of
// them fail. Handles are POSIX file descriptors; failures are reported as -1 (or false) with errno set.
class IniFileSystem {
public:
    virtual ~IniFileSystem() = default;

    // Reads the whole of an existing regular file into `bytes`, and its permission bits (the 0777 part
    // of its mode) into `permissions`. Returns 0, or an errno value: ENOENT when there is no such file,
    // EISDIR for a directory, EINVAL for anything else that is not a regular file. Never blocks on a
    // FIFO.
    virtual int ReadAll(const std::string& path, std::string& bytes, mode_t& permissions) = 0;
    // The text of the symbolic link at `path` into `target`. Returns 0, or an errno value: EINVAL when
    // `path` is no symbolic link, ENOENT when nothing is there.
    virtual int ReadLink(const std::string& path, std::string& target) = 0;
    // Whether this process may write the existing file `path`, as the system's own check says (which
    // says yes to root for every file).
    virtual bool MayWrite(const std::string& path) = 0;
    // Creates `path` for writing. Fails with EEXIST when anything (file, directory, symbolic link, even a
    // dangling one) is already there, so a name planted by someone else is never followed. The new
    // file gets exactly `permissions` when given, otherwise 0666 minus the umask. It stays locked until
    // its descriptor is closed, so that RemoveIfUnused in another process leaves it alone.
    virtual int CreateNew(const std::string& path, std::optional<mode_t> permissions) = 0;
    // Writes up to `count` bytes; returns the number written or -1.
    virtual ssize_t Write(int fd, const void* data, std::size_t count) = 0;
    // Forces the bytes written so far onto the disk.
    virtual bool Flush(int fd) = 0;
    // Releases the descriptor whatever the result; false when the close reported an error.
    virtual bool Close(int fd) = 0;
    // Puts `from` in the place of `to` in one step: whoever opens `to` sees the old file or the new
    // one. Replaces a symbolic link at `to` itself, never the file it points to.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    // Removes a directory entry (not a directory).
    virtual bool Remove(const std::string& path) = 0;
    // The names in `directory` ("." and ".." left out); none when it cannot be read.
    virtual std::vector<std::string> ListNames(const std::string& directory) = 0;
    // Removes `path` when it is a regular file (not a link) that no one holds locked as CreateNew's
    // files are: a temporary file left by a save that was killed, never one that a save is writing.
    virtual bool RemoveIfUnused(const std::string& path) = 0;
};

// The real file system.
class PosixIniFileSystem final : public IniFileSystem {
public:
    int ReadAll(const std::string& path, std::string& bytes, mode_t& permissions) override;
    int ReadLink(const std::string& path, std::string& target) override;
    bool MayWrite(const std::string& path) override;
    int CreateNew(const std::string& path, std::optional<mode_t> permissions) override;
    ssize_t Write(int fd, const void* data, std::size_t count) override;
    bool Flush(int fd) override;
    bool Close(int fd) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
    std::vector<std::string> ListNames(const std::string& directory) override;
    bool RemoveIfUnused(const std::string& path) override;
};

// One shared instance of the real file system. Every reader and writer is given its file system; the
// program names this one in its main function, tests that work on the real disk name it too.
IniFileSystem& DefaultIniFileSystem();

// What a failed write throws. what() is exactly "Unable to write to " followed by the settings file's
// name as the TIniFile was given it (no full stop).
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::string& fileName);
};

// One value to write: its section, its key and its text.
struct IniValue {
    std::string_view section;
    std::string_view key;
    std::string text;
};

class TIniFile {
public:
    // `fileName` is the settings file's full path; nothing is opened until a read or write.
    TIniFile(std::string fileName, IniFileSystem& files);

    const std::string& FileName() const { return m_fileName; }

    // The key's value. A missing or unreadable file, a missing section or a missing key gives
    // `defaultValue`; a key that is present with an empty value gives the empty text. Never throws for
    // file reasons and never creates anything.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The key's value converted by StrToIntDef; a missing key or a value it does not accept gives
    // `defaultValue`.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;

    // Sets the key to `value`: replaces the first line naming the key (writing the key with this call's
    // capitalisation and keeping that line's line end), or adds the key after the last key line of the
    // section's first occurrence, or adds the section at the end of the file. Every other line keeps
    // its bytes. Creates the file when there is none (mode 0666 minus the umask); a replaced file keeps
    // its permission bits. Throws IniWriteError, leaving the old file as it was and no temporary file
    // behind, when the file cannot be written, when it exists but cannot be read (replacing it would
    // lose its other lines), when the user may not write it or it has no write permission bit at all,
    // when it is a symbolic link that leads nowhere after 40 links, or when a name or the value cannot
    // be stored on one line: a value or name holding CR or LF, an empty name or one with blanks at
    // either end, a section name holding "]", a key holding "=" or starting with "[", ";" or "#".
    // Temporary files that earlier writes of this file left behind (killed before they could remove
    // them) are removed first.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Writes the value in decimal, with "-" when negative and no leading zeros or blanks.
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    // Sets every value in turn as WriteString does, in one replacement of the file: afterwards the file
    // holds all of them or, when this throws, none (the old file as it was).
    void WriteValues(const std::vector<IniValue>& values);

private:
    // The file that a write replaces: the settings file, or the final target of a symbolic link there.
    std::string FileToReplace() const;
    // Puts `contents` in place of `target` through a temporary file; throws IniWriteError.
    void Replace(const std::string& target, const std::string& contents, std::optional<mode_t> permissions);

    std::string m_fileName;
    IniFileSystem& m_files;
};

// Converts a settings text to an integer, or gives `defaultValue` when the text is not one:
// - a text starting with "0x" or "0X" is read as if those two characters were "$";
// - accepted: optional leading blanks, an optional "+" or "-", then either decimal digits or "$"
//   followed by hexadecimal digits (either case); nothing may follow the digits;
// - a decimal value must fit a signed 32-bit integer; a hexadecimal value must fit 32 bits (leading
//   zeros aside, at most eight digits) and is taken as a two's-complement pattern, so "$FFFFFFFF" is -1;
//   a sign before "$" negates the pattern;
// - anything else, the empty text included, gives `defaultValue`.
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);

// The settings file that belongs to an executable: its directory (up to and including the last "/"),
// then its file name up to the first "." (the whole name when it has none), then ".INI".
// "/opt/quenbrix/quenbrix" gives "/opt/quenbrix/quenbrix.INI"; "/tools/QUENBRIX.NEW.EXE" gives
// "/tools/QUENBRIX.INI".
std::string IniFileName(std::string_view executablePath);

}  // namespace quenbrix
