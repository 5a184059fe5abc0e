#include "formats/base64/base64_line_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenbrix::test {
namespace {

TEST(DecodeBase64Line, DecodesTheAlphabetUpToThePadding) {
    struct Case {
        std::string line;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        // The test vectors of RFC 4648.
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        // The bytes 0 to 179: every character of the alphabet in every place of a group.
        {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZH"
         "SElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6P"
         "kJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKz",
         [] {
             std::string all;
             for (int c = 0; c < 180; ++c) {
                 all += static_cast<char>(c);
             }
             return all;
         }()},
        {"+/+/", "\xfb\xff\xbf"},
        {"////", "\xff\xff\xff"},
        // Surrounding blanks are not part of the line.
        {"  Zm9v\t", "foo"},
        // A last group without its padding still gives its whole bytes; a single character gives none.
        {"Zm9vYg", "foob"},
        {"Zm9vYmE", "fooba"},
        {"Zm9vY", "foo"},
        // Padding ends the line's data wherever it stands.
        {"Zg==Zm9v", "f"},
        {"Zm9v=", "foo"},
        {"====", ""},
        // A character outside the alphabet, anywhere, passes the line over.
        {"Zm9v!", ""},
        {"Zm 9v", ""},
        {"Zg==!", ""},
        {"-- cut here --", ""},
        {"Zm9v\r", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(DecodeBase64Line(c.line).view()), c.bytes) << c.line;
    }
}

TEST(DecodeBase64Line, LooksAtNoMoreThanALine) {
    // 256 characters: the 256th would make the last group whole.
    const std::string line = std::string(252, 'A') + "Zm9v";
    EXPECT_EQ(DecodeBase64Line(line).size, 63u * 3 + 2);
}

TEST(IsBase64End, OnlyFourEqualSignsCloseAMember) {
    for (const char* line : {"====", " ====", "====\t"}) {
        EXPECT_TRUE(IsBase64End(line)) << line;
    }
    for (const char* line : {"===", "=====", "==== x", "= ===", "", "end"}) {
        EXPECT_FALSE(IsBase64End(line)) << line;
    }
}

}  // namespace
}  // namespace quenbrix::test
