#include "platform/executable_paths.h"

#include <limits.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

#include "platform/file_name_bytes.h"

namespace quenbrix {

std::string ExecutablePath() {
    // The kernel's link holds the path's own bytes; Qt's path is a text, in which a byte that is not
    // UTF-8 would no longer name the directory. A link to a file that is gone (the program was replaced
    // while it runs) names nothing; Qt then looks further.
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer) {
        std::string path(buffer, static_cast<std::size_t>(length));
        if (::access(path.c_str(), F_OK) == 0) {
            return path;
        }
    }
    return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

std::string ExecutableDirectory() {
    const std::string path = ExecutablePath();
    return path.substr(0, path.rfind('/') + 1);
}

QString ExecutableFileName() {
    const std::string path = ExecutablePath();
    return ShownText(std::string_view(path).substr(path.rfind('/') + 1));
}

}  // namespace quenbrix
