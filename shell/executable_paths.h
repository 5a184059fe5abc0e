// Where the running program lives: its directory (ending in "/") and its file name.
#pragma once

#include <QString>

namespace quenbrix {

QString ExecutableDirectory();
QString ExecutableFileName();

}  // namespace quenbrix
