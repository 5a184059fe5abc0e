// The base64 stream's rules written out one byte at a time, as plainly as they read, to hold every fast
// way of decoding against: Base64Stream must give the same bytes, stop at the same places and pass over
// the same lines for every input cut into pieces anywhere. It keeps the whole output in a string and
// takes a passed-over line back by cutting that string, which no real decoder could afford.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/base64/base64_stream.h"

namespace quenbrix::test {

class Base64StreamModel {
public:
    explicit Base64StreamModel(Base64Mode mode) : m_mode(mode) {}

    struct Result {
        std::size_t consumed = 0;
        bool stopped = false;
    };
    // Appends what `input` decodes to to `out`, which must hold everything decoded so far.
    Result Decode(std::string_view input, std::string& out, const LineStops* stops = nullptr);
    void Finish(std::string& out);
    std::size_t PassedOverLines() const { return m_passedOver; }

private:
    struct Group {
        std::array<unsigned, 4> values{};
        std::size_t count = 0;
        bool secondPad = false;
    };
    void Emit(std::string& out, std::size_t bytes);
    void Bad(std::string& out);
    void Commit(const std::string& out);

    Base64Mode m_mode;
    Group m_group;
    // What a passed-over line goes back to.
    Group m_groupAtCommit;
    std::size_t m_outAtCommit = 0;
    std::size_t m_lineTokens = 0;
    bool m_lineBad = false;
    bool m_atLineStart = true;
    bool m_afterCr = false;
    std::size_t m_passedOver = 0;
};

// Hands `text` to a stream as a caller does, in pieces that end at each of `ends` (ascending; the last is
// text.size()), each piece whole; at a stop, the stopped line up to its LF (or the piece's end) goes
// alone, without stops, as a caller that found it to be data hands it back. `decode(piece, stopping)`
// returns the bytes it used and whether it stopped. Returns the bytes each call used.
template <typename Decode>
std::vector<std::size_t> FeedPieces(std::string_view text, const std::vector<std::size_t>& ends,
                                    Decode&& decode) {
    std::vector<std::size_t> consumed;
    std::size_t at = 0;
    for (const std::size_t end : ends) {
        while (at < end) {
            const auto [used, stopped] = decode(text.substr(at, end - at), true);
            consumed.push_back(used);
            at += used;
            if (stopped) {
                const std::size_t lineFeed = text.find('\n', at);
                const std::size_t lineEnd = lineFeed < end ? lineFeed + 1 : end;
                consumed.push_back(decode(text.substr(at, lineEnd - at), false).first);
                at = lineEnd;
            }
        }
    }
    return consumed;
}

}  // namespace quenbrix::test
