/*
 * Asks QCoreApplication for the program's path, so the application object must exist before either
 * call.
 */
#include "executable_paths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quenbrix {

QString ExecutableDirectory() {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString ExecutableFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

}  // namespace quenbrix
