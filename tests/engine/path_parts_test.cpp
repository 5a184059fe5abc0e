// Names of descriptors: the one rule by which the console sends the members of a <(...) input to the
// current directory and the file system reads a socket named as a descriptor through that descriptor.
#include "io/path_parts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace quenbrix::test {
namespace {

TEST(PathParts, NamedDescriptorTakesExactlyTheNamesTheSystemGivesDescriptors) {
    const std::string self = std::to_string(::getpid());
    const std::string other = std::to_string(::getpid() + 1);
    struct Case {
        std::string path;
        std::optional<int> descriptor;  // nothing: not a descriptor's name
        bool own = true;
    };
    const std::vector<Case> cases = {
        {"/dev/stdin", 0},
        {"/dev/fd/0", 0},
        {"/dev/fd/63", 63},
        {"/proc/self/fd/12", 12},
        {"/proc/" + self + "/fd/7", 7},
        {"/proc/" + other + "/fd/7", 7, false},
        {"/dev/fd/2147483647", 2147483647},
        // Spellings that name nothing, or something else than a descriptor.
        {"/dev/fd/2147483648", std::nullopt},
        {"/dev/fd/03", std::nullopt},
        {"/dev/fd/", std::nullopt},
        {"/dev/fd/1/", std::nullopt},
        {"/dev/fd/-1", std::nullopt},
        {"/dev/fd/+1", std::nullopt},
        {"/dev/fd/1x", std::nullopt},
        {"/dev/fdx/1", std::nullopt},
        {"/dev/stdin/", std::nullopt},
        {"/dev/stdout", std::nullopt},
        {"dev/fd/3", std::nullopt},
        {"/proc/self/fdinfo/3", std::nullopt},
        {"/proc/fd/3", std::nullopt},
        {"/proc//fd/3", std::nullopt},
        {"/proc/0" + self + "/fd/3", std::nullopt},
        {"/proc/" + self + "/task/" + self + "/fd/3", std::nullopt},
        {"/proc/thread-self/fd/3", std::nullopt},
        {"/home/user/dev/fd/3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<DescriptorName> named = NamedDescriptor(c.path);
        ASSERT_EQ(named.has_value(), c.descriptor.has_value());
        if (named) {
            EXPECT_EQ(named->descriptor, *c.descriptor);
            EXPECT_EQ(named->own, c.own);
        }
    }
}

}  // namespace
}  // namespace quenbrix::test
