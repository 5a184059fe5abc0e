/*
 * Builds news articles and mailboxes as plain strings, and cuts a text into pieces at its line
 * ends so that each piece can become the body of one posting.
 */
#include "posting_fixtures.h"

namespace quenbrix::test {

std::string Article(std::string_view subject, std::string_view body, std::string_view extraHeader) {
    return "From: poster@example.org\nNewsgroups: alt.binaries.test\nSubject: " + std::string(subject) +
           "\n" + std::string(extraHeader) + "\n" + std::string(body);
}

std::vector<std::string> SplitAtLines(std::string_view text, std::size_t count) {
    std::vector<std::size_t> ends;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        ends.push_back(at + 1);
    }
    // A last line without a newline, or an empty text, still needs an end.
    if (ends.empty() || ends.back() != text.size()) {
        ends.push_back(text.size());
    }
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        // Five lines in two pieces give ends[5 * 1 / 2 - 1], so two lines and then three. The
        // count must not exceed the number of lines.
        const std::size_t to = i == count ? text.size() : ends[ends.size() * i / count - 1];
        pieces.emplace_back(text.substr(from, to - from));
        from = to;
    }
    return pieces;
}

std::string Mailbox(const std::vector<std::string>& messages) {
    std::string box;
    for (const std::string& message : messages) {
        box += "From poster@example.org Mon Jan  1 00:00:00 2024\n" + message + "\n";
    }
    return box;
}

}  // namespace quenbrix::test
