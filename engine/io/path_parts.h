// Pieces of a "/"-separated path, as the decode run, the shell and the console take them apart. Plain
// text operations: nothing here looks at the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenbrix {

// Everything up to and including the last "/"; empty when there is none.
std::string DirectoryPart(std::string_view path);

// Everything after the last "/"; the whole path when there is none.
std::string FileNamePart(std::string_view path);

// From the last "." to the end, that dot included; empty when there is no dot or a "/" follows it.
std::string ExtensionPart(std::string_view path);

// A name of an open descriptor, as a shell's <(...) gives one: /dev/stdin, /dev/fd/N, /proc/self/fd/N or
// /proc/PID/fd/N. Its directory holds descriptors, so it is no place for files.
struct DescriptorName {
    // N; 0 for /dev/stdin.
    int descriptor = 0;
    // The descriptor is this process's own (every form but /proc/PID/fd/N with another process's PID),
    // so `descriptor` is its number here.
    bool own = false;
};

// The descriptor `path` names, exactly as the system spells such names: N and PID plain decimal
// numbers without a leading zero, nothing before or after. Nothing for any other path.
std::optional<DescriptorName> NamedDescriptor(std::string_view path);

}  // namespace quenbrix
