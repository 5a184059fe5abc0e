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
// Reading: the file is read once into an IniSnapshot, and every lookup works on those bytes as they
// are, with nothing kept per line: a file of any size (tens of megabytes of blank lines, say) costs its
// own size in memory once, and several keys are found in one pass over it.
//
// Every write reads the file afresh, changes only the lines of the keys it sets (or adds the keys, and
// their sections if needed) and puts the whole new file in place at once: a temporary file in the same
// directory is written, flushed to the disk and renamed over the old one, so a crash or a full disk
// leaves either the old file or the new one, never a truncated file and never some of the values. The
// missing directories above a new file are made first (mode 0700, as a user's configuration directories
// are), so that the first save of a new user needs nothing made beforehand.
//
// The settings file is the user's: a file that the user may not write, or that carries no write
// permission for anyone, is not replaced (the write fails); a symbolic link is written through (its
// final target is replaced, in the target's own directory, and the link stays). The replacement keeps
// the file's permission bits, owner and group (root saving a user's file leaves it the user's); where
// they cannot be kept (a user saving a file that another user owns), the write fails instead. A file
// with more than one name (hard links) is not replaced either: the rename would part the names, and the
// other name would keep the old contents.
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

// What a write must keep of the file it replaces.
struct IniFileInfo {
    mode_t permissions = 0;  // the 0777 part of its mode
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 1;  // the names it has (hard links)
};

// The file operations the settings file needs, behind an interface so that tests can make any one of
// them fail. Handles are POSIX file descriptors; failures are reported as -1 (or false) with errno set.
class IniFileSystem {
public:
    virtual ~IniFileSystem() = default;

    // Reads the whole of an existing regular file into `bytes`, and what a replacement must keep of it
    // into `info`. Returns 0, or an errno value: ENOENT when there is no such file, EISDIR for a
    // directory, EINVAL for anything else that is not a regular file. Never blocks on a FIFO.
    virtual int ReadAll(const std::string& path, std::string& bytes, IniFileInfo& info) = 0;
    // The text of the symbolic link at `path` into `target`. Returns 0, or an errno value: EINVAL when
    // `path` is no symbolic link, ENOENT when nothing is there.
    virtual int ReadLink(const std::string& path, std::string& target) = 0;
    // Whether this process may write the existing file or directory `path`, as the system's own check
    // says (which says yes to root for everything); false when nothing is there.
    virtual bool MayWrite(const std::string& path) = 0;
    // Makes the directory `path` with mode 0700 less the umask. Returns 0, or an errno value: EEXIST when
    // anything is there already, ENOENT when its parent is missing.
    virtual int MakeDirectory(const std::string& path) = 0;
    // Creates `path` for writing. Fails with EEXIST when anything (file, directory, symbolic link, even a
    // dangling one) is already there, so a name planted by someone else is never followed. The new
    // file gets exactly the permission bits, owner and group of `like` when given (and fails, leaving
    // nothing behind, when this process may not give it that owner or group), otherwise 0666 minus the
    // umask and the process's own ids. It stays locked until its descriptor is closed, so that
    // RemoveIfUnused in another process leaves it alone.
    virtual int CreateNew(const std::string& path, const std::optional<IniFileInfo>& like) = 0;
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
    int ReadAll(const std::string& path, std::string& bytes, IniFileInfo& info) override;
    int ReadLink(const std::string& path, std::string& target) override;
    bool MayWrite(const std::string& path) override;
    int MakeDirectory(const std::string& path) override;
    int CreateNew(const std::string& path, const std::optional<IniFileInfo>& like) override;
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

// A key and the section it is in, as the caller spells them.
struct IniKey {
    std::string_view section;
    std::string_view key;
};

// One value to write: its section, its key and its text.
struct IniValue {
    std::string_view section;
    std::string_view key;
    std::string text;
};

// The settings file as one read found it.
class IniSnapshot {
public:
    // `bytes` is the whole file; the empty text stands for a missing or unreadable one as well.
    explicit IniSnapshot(std::string bytes = {});

    // The value of each of `keys`, in their order, found in one pass over the file: nullopt where the
    // section or the key is missing. A key that is present with an empty value gives the empty text.
    std::vector<std::optional<std::string>> Find(const std::vector<IniKey>& keys) const;
    // The key's value, or `defaultValue` when it is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

private:
    std::string m_bytes;
};

class TIniFile {
public:
    // `fileName` is the settings file's full path; nothing is opened until a read or write.
    TIniFile(std::string fileName, IniFileSystem& files);

    const std::string& FileName() const { return m_fileName; }

    // The file as it is now, read once; a missing or unreadable file gives a snapshot without keys.
    // Never throws for file reasons and never creates anything.
    IniSnapshot Read() const;

    // The key's value, from a read of its own (see Read). A missing or unreadable file, a missing
    // section or a missing key gives `defaultValue`; a key that is present with an empty value gives the
    // empty text.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The key's value converted by StrToIntDef; a missing key or a value it does not accept gives
    // `defaultValue`.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;

    // Sets the key to `value`: replaces the first line naming the key (writing the key with this call's
    // capitalisation and keeping that line's line end), or adds the key after the last key line of the
    // section's first occurrence, or adds the section at the end of the file. Every other line keeps
    // its bytes (a last line without its LF gets one when a key is added after it). Creates the file
    // when there is none (mode 0666 minus the umask), and the missing directories above it (mode 0700
    // less the umask); a replaced file keeps its permission bits, owner and group. Throws IniWriteError,
    // leaving the old file as it was and no temporary file behind, when the file cannot be written,
    // when it exists but cannot be read (replacing it would lose its other lines), when the user may not
    // write it or it has no write permission bit at all, when its owner and group cannot be kept, when
    // it has more than one name, when it is a symbolic link that leads nowhere after 40 links, or when a
    // name or the value cannot be stored on one line: a value or name holding CR or LF, an empty name or
    // one with blanks at either end, a section name holding "]", a key holding "=" or starting with "[",
    // ";" or "#".
    // Temporary files that earlier writes of this file left behind (killed before they could remove
    // them) are removed first.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Writes the value in decimal, with "-" when negative and no leading zeros or blanks.
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    // Sets every value as WriteString would one after the other (a key named twice gets the last of its
    // values), in one pass over the file and one replacement of it: afterwards the file holds all of
    // them or, when this throws, none (the old file as it was).
    void WriteValues(const std::vector<IniValue>& values);

private:
    // The file that a write replaces: the settings file, or the final target of a symbolic link there.
    std::string FileToReplace() const;
    // Puts `contents` in place of `target` through a temporary file; throws IniWriteError.
    void Replace(const std::string& target, const std::string& contents,
                 const std::optional<IniFileInfo>& like);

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
