// The base64 stream's rules written out one byte at a time, as plainly as they read, to hold every fast
// way of decoding against: Base64Stream must give the same bytes, stop at the same places and pass over
// the same lines for every input cut into pieces anywhere. It keeps the whole output in a string and
// takes a passed-over line back by cutting that string, which no real decoder could afford.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace quenbrix::test
