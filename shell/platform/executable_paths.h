// Where the running program lives: its path and directory (ending in "/") as the bytes that name them,
// and its file name as text for captions.
#pragma once

#include <QString>
#include <string>

namespace quenbrix {

std::string ExecutablePath();
std::string ExecutableDirectory();
QString ExecutableFileName();

}  // namespace quenbrix
