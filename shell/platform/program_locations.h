// Where the desktop program finds its own files: the settings file and the help file. Plain functions of
// the executable's path, the user's environment and a test of the file system passed in, so that every
// layout (a portable copy, an installed package, a build tree) can be tried without installing anything.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quenbrix {

// A question about one path ("may I write it?", "is it there?"); true or false, never throws.
using PathTest = std::function<bool(const std::string& path)>;

// The environment variables that place a user's settings; an empty text stands for an unset variable.
struct ConfigHome {
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME
    std::string home;           // $HOME
};

// The settings file for the executable at `executablePath` (an absolute path):
// - for an executable in `installedDirectory` (where the build installs the program, as an absolute
//   path), always quenbrix/quenbrix.INI in the user's configuration directory: $XDG_CONFIG_HOME when it
//   is an absolute path, else $HOME/.config. That directory may not exist yet: the first save
//   makes it. Root may write the installed program's directory, but nothing of a user's
//   belongs there.
// - elsewhere, the file beside the executable (IniFileName) when `mayWrite` says the user may write that
//   file or the executable's directory: a copy in a folder of one's own keeps its settings with it;
// - otherwise the file in the user's configuration directory.
// A settings file that is there but that the user cannot write (one left beside a program by root) is
// not taken: every close would fail to save it and the window could not be closed. With neither
// variable usable the file beside the executable is the answer, whose save then reports why it fails.
std::string SettingsFilePath(std::string_view executablePath, std::string_view installedDirectory,
                             const ConfigHome& env, const PathTest& mayWrite);

// Where File, Open starts while StartDir holds its default.
struct DefaultStartDirectory {
    // An absolute path ending in "/".
    std::string path;
    // True for the user's home directory, false for the executable's.
    bool home = false;
};

// What StartDir's default stands for, given where the settings file is: the executable's directory
// for a copy that keeps its settings beside it; the user's home directory ($HOME, when it is an
// absolute path) when the settings live in the user's configuration directory, as an installed
// program's do, whose own directory (/usr/bin) holds nothing of the user's.
DefaultStartDirectory StartDirectoryFor(std::string_view executablePath, std::string_view settingsFile,
                                        const ConfigHome& env);

// The help file `helpFileName` for a program in `executableDirectory` (absolute, ending in "/"): beside
// the executable when `exists` finds it there (a build tree, a portable copy), else in
// ../share/quenbrix/ relative to that directory (an installed program) when it is there; when it is in
// neither place, the one beside the executable, so that the help window names what is missing.
std::string HelpFilePath(std::string_view executableDirectory, std::string_view helpFileName,
                         const PathTest& exists);

// The real test whether `path` is a regular file the user may read. (Whether the user may write a path
// is the settings file system's MayWrite.)
bool IsReadableFile(const std::string& path);

// The user's ConfigHome from the process's environment; without $HOME, the home directory that the
// user database names.
ConfigHome ConfigHomeFromEnvironment();

// The directory that this build installs the program into, as the file system resolves it (the
// program's own path has its links resolved too).
std::string InstalledDirectory();

// Where the running program at `executablePath` finds its own files, from the real environment and
// file system.
struct ProgramFiles {
    std::string settingsFile;
    std::string helpFile;
    DefaultStartDirectory startDirectory;
};
ProgramFiles FindProgramFiles(const std::string& executablePath, std::string_view helpFileName);

}  // namespace quenbrix
