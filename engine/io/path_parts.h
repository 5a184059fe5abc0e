// Pieces of a "/"-separated path, as the decode run and the shell take them apart. Plain text
// operations: nothing here looks at the file system.
#pragma once

#include <string>
#include <string_view>

namespace quenbrix {

// Everything up to and including the last "/"; empty when there is none.
std::string DirectoryPart(std::string_view path);

// Everything after the last "/"; the whole path when there is none.
std::string FileNamePart(std::string_view path);

// From the last "." to the end, that dot included; empty when there is no dot or a "/" follows it.
std::string ExtensionPart(std::string_view path);

}  // namespace quenbrix
