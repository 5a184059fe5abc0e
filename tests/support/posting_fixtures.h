// Building split postings for tests: news articles and mailboxes holding the parts of a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quenbrix::test {

// A news article: a From, Newsgroups and Subject header (and `extraHeader` lines, each ended by "\n"),
// an empty line, then `body`.
std::string Article(std::string_view subject, std::string_view body, std::string_view extraHeader = {});

// `text` cut into `count` pieces at line ends, as equal in lines as they come.
std::vector<std::string> SplitAtLines(std::string_view text, std::size_t count);

// An mbox mailbox of `messages`: each behind a "From " line, with an empty line after it.
std::string Mailbox(const std::vector<std::string>& messages);

}  // namespace quenbrix::test
