#include "platform/program_locations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "ini_file.h"

namespace quenbrix {

namespace {

constexpr char kSettingsFolder[] = "quenbrix";
constexpr char kSettingsFile[] = "quenbrix.INI";
constexpr char kSharedFolder[] = "share/quenbrix/";

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// The user's configuration directory, or "" when the environment names none.
std::string ConfigDirectory(const ConfigHome& env) {
    // Relative values are ignored: they would put the settings wherever the program was started from.
    if (IsAbsolute(env.xdgConfigHome)) {
        return env.xdgConfigHome;
    }
    if (IsAbsolute(env.home)) {
        return env.home + (env.home.back() == '/' ? "" : "/") + ".config";
    }
    return {};
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string SettingsFilePath(std::string_view executablePath, const ConfigHome& env,
                             const PathTest& mayWrite) {
    const std::string beside = IniFileName(executablePath);
    const std::string directory = beside.substr(0, beside.rfind('/') + 1);
    if (mayWrite(beside) || mayWrite(directory)) {
        return beside;
    }
    std::string config = ConfigDirectory(env);
    if (config.empty()) {
        return beside;
    }
    if (config.back() != '/') {
        config += '/';
    }
    return config + kSettingsFolder + '/' + kSettingsFile;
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
    return {EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("HOME")};
}

}  // namespace quenbrix
