/*
 * Splits paths as plain text and recognises the spellings that name an open descriptor. The three
 * splitting functions do not depend on each other; NamedDescriptor strips a known prefix and
 * leaves it to ProcNumber to accept or refuse what remains.
 */
#include "io/path_parts.h"

#include <unistd.h>

#include <charconv>

namespace quenbrix {

namespace {

// `text` as a decimal number the way the kernel names descriptors and processes in /proc: digits only,
// no leading zero (so /dev/fd/03 names nothing), within an int.
std::optional<int> ProcNumber(std::string_view text) {
    int value = 0;
    // from_chars alone would take a minus sign and stop quietly at the first other character, so
    // "12a" would pass as 12.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos &&
                        (text[0] != '0' || text.size() == 1);
    if (!digits || std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string DirectoryPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtensionPart(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    // In "a.d/file" the last dot belongs to the directory, so there is no extension; ".profile" is
    // all extension.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
        return {};
    }
    return std::string(path.substr(dot));
}

std::optional<DescriptorName> NamedDescriptor(std::string_view path) {
    if (path == "/dev/stdin") {
        return DescriptorName{0, true};
    }
    std::optional<int> pid;  // of /proc/PID/fd/N
    std::string_view number;
    if (path.starts_with("/dev/fd/")) {
        number = path.substr(8);
    } else if (path.starts_with("/proc/self/fd/")) {
        number = path.substr(14);
    } else if (path.starts_with("/proc/")) {
        // For "/proc/12/fd/3" the search finds 8, so the PID is the two characters from 6 and the
        // number starts at 12.
        const std::size_t fd = path.find("/fd/", 6);
        pid = fd == std::string_view::npos ? std::nullopt : ProcNumber(path.substr(6, fd - 6));
        if (!pid) {
            return std::nullopt;
        }
        number = path.substr(fd + 4);
    }
    // A path with none of the prefixes arrives here with an empty number, which ProcNumber
    // refuses.
    const std::optional<int> descriptor = ProcNumber(number);
    if (!descriptor) {
        return std::nullopt;
    }
    return DescriptorName{*descriptor, !pid || *pid == ::getpid()};
}

}  // namespace quenbrix
