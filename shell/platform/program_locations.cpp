#include "platform/program_locations.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "ini_file.h"

namespace quenbrix {

namespace {

constexpr char kSettingsFolder[] = "quenbrix";
constexpr char kSettingsFile[] = "quenbrix.INI";
constexpr char kSharedFolder[] = "share/quenbrix/";

bool IsAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string WithSlash(std::string_view directory) {
    return std::string(directory) + (directory.ends_with('/') ? "" : "/");
}

// Up to and including the last "/".
std::string DirectoryOf(std::string_view path) {
    return std::string(path.substr(0, path.rfind('/') + 1));
}

// The user's configuration directory, or "" when the environment names none.
std::string ConfigDirectory(const ConfigHome& env) {
    // Relative values are ignored: they would put the settings wherever the program was started from.
    if (IsAbsolute(env.xdgConfigHome)) {
        return env.xdgConfigHome;
    }
    if (IsAbsolute(env.home)) {
        return WithSlash(env.home) + ".config";
    }
    return {};
}

// The settings file in the user's configuration directory, or "" when the environment names none.
std::string UserSettingsFile(const ConfigHome& env) {
    const std::string config = ConfigDirectory(env);
    return config.empty() ? config : WithSlash(config) + kSettingsFolder + '/' + kSettingsFile;
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string SettingsFilePath(std::string_view executablePath, std::string_view installedDirectory,
                             const ConfigHome& env, const PathTest& mayWrite) {
    const std::string beside = IniFileName(executablePath);
    const std::string directory = DirectoryOf(beside);
    const bool installed = IsAbsolute(installedDirectory) && directory == WithSlash(installedDirectory);
    if (!installed && (mayWrite(beside) || mayWrite(directory))) {
        return beside;
    }
    const std::string user = UserSettingsFile(env);
    return user.empty() ? beside : user;
}

DefaultStartDirectory StartDirectoryFor(std::string_view executablePath, std::string_view settingsFile,
                                        const ConfigHome& env) {
    if (settingsFile != IniFileName(executablePath) && IsAbsolute(env.home)) {
        return {WithSlash(env.home), true};
    }
    return {DirectoryOf(executablePath), false};
}

std::string HelpFilePath(std::string_view executableDirectory, std::string_view helpFileName,
                         const PathTest& exists) {
    const std::string beside = std::string(executableDirectory) + std::string(helpFileName);
    if (exists(beside)) {
        return beside;
    }
    // The parent of the executable's directory, written out rather than as "..": the path is shown to
    // the user when the file is missing.
    std::string_view parent = executableDirectory.substr(0, executableDirectory.size() - 1);
    parent = parent.substr(0, parent.rfind('/') + 1);
    if (parent.empty()) {
        parent = "/";
    }
    const std::string shared = std::string(parent) + kSharedFolder + std::string(helpFileName);
    return exists(shared) ? shared : beside;
}

bool IsReadableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

ConfigHome ConfigHomeFromEnvironment() {
    ConfigHome env{EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("HOME")};
    if (env.home.empty()) {
        // A program started without $HOME (by a service, or with a cleared environment) still belongs
        // to a user.
        if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
            env.home = user->pw_dir;
        }
    }
    return env;
}

std::string InstalledDirectory() {
    char resolved[PATH_MAX];
    return realpath(QUENBRIX_INSTALL_BINDIR, resolved) != nullptr ? std::string(resolved)
                                                                  : std::string(QUENBRIX_INSTALL_BINDIR);
}

ProgramFiles FindProgramFiles(const std::string& executablePath, std::string_view helpFileName) {
    const ConfigHome env = ConfigHomeFromEnvironment();
    ProgramFiles files;
    files.settingsFile =
        SettingsFilePath(executablePath, InstalledDirectory(), env,
                         [](const std::string& path) { return DefaultIniFileSystem().MayWrite(path); });
    files.helpFile = HelpFilePath(DirectoryOf(executablePath), helpFileName, IsReadableFile);
    files.startDirectory = StartDirectoryFor(executablePath, files.settingsFile, env);
    return files;
}

}  // namespace quenbrix
