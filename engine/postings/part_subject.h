// The part number and count that a news or mail subject gives a part of a posting split over several
// articles: "holiday.zip (2/5)", "holiday.zip [2/5]", "holiday.zip - part 2 of 5", "holiday.zip 2 of 5",
// "\"holiday.zip\" yEnc (02/05)", with any spacing, zero padding and prefixes ("Re:", "[group]").
// Plain text work: nothing here reads a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenbrix {

struct SubjectPart {
    // What the articles of one posting share: the subject without its counter and its prefixes, blanks
    // run together. Two articles are parts of one posting when their keys and counts are equal.
    std::string key;
    // The posting's name as a user would call it: the quoted name where the subject quotes one, else
    // the key without a trailing "yEnc" or "-".
    std::string name;
    // From 1, never above `total`.
    std::uint32_t number = 0;
    std::uint32_t total = 0;
};

// The counter of `subject`, nothing when it has none (or only one that counts from 0, such as the
// "(0/5)" of a description posted before the parts, or one whose number exceeds its count). Where a
// subject holds several counters, one in parentheses wins over one in brackets, which wins over the
// "N of M" form; among counters of one form the last wins (in `[1/8] "a.rar" (02/50)` the brackets
// count the files of a set, the parentheses the parts of this file).
std::optional<SubjectPart> ReadSubjectPart(std::string_view subject);

}  // namespace quenbrix
