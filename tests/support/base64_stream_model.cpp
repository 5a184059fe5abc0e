/*
 * Decodes base64 one character at a time, collecting values into groups of four that may run
 * across lines and calls. Commit marks a point to return to, and Bad cuts the output and restores
 * the group to that point. Finish flushes the last group and resets the state.
 */
#include "base64_stream_model.h"

namespace quenbrix::test {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void Base64StreamModel::Emit(std::string& out, std::size_t bytes) {
    const auto& v = m_group.values;
    // "TWFu" gives 19, 22, 5, 46, packed as 0x4D616E and emitted from the top byte down: "Man".
    // Values missing from a short group are zero.
    const unsigned bits = v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3];
    for (std::size_t i = 0; i < bytes; ++i) {
        out += static_cast<char>(bits >> (16 - 8 * i));
    }
    m_group.values = {};
    m_group.count = 0;
}

void Base64StreamModel::Commit(const std::string& out) {
    m_outAtCommit = out.size();
    m_groupAtCommit = m_group;
    m_lineTokens = 0;
}

void Base64StreamModel::Bad(std::string& out) {
    if (m_mode == Base64Mode::IgnoreOthers) {
        return;
    }
    out.resize(m_outAtCommit);
    m_group = m_groupAtCommit;
    m_lineTokens = 0;
    m_lineBad = true;
    ++m_passedOver;
}

Base64StreamModel::Result Base64StreamModel::Decode(std::string_view input, std::string& out,
                                                    const LineStops* stops) {
    const bool pieces = m_mode == Base64Mode::PassOverLines;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        // The LF of a CRLF belongs to the line end before it, even when it arrives in the next
        // call, so it must not reach the stop check.
        if (m_atLineStart && c == '\n' && m_afterCr) {
            m_afterCr = false;
            continue;
        }
        if (m_atLineStart) {
            if (stops != nullptr && stops->Matches(input.substr(i))) {
                // The line start stays pending, so a further call with the same stops tests this
                // line again.
                return {i, true};
            }
            m_atLineStart = false;
        }
        m_afterCr = false;
        if (c == '\r' || c == '\n') {
            if (pieces && !m_lineBad) {
                Commit(out);
            }
            m_lineBad = false;
            m_atLineStart = true;
            m_afterCr = c == '\r';
            continue;
        }
        if (c == ' ' || c == '\t' || m_lineBad) {
            continue;
        }
        const std::size_t value = kAlphabet.find(c);
        if (value != std::string_view::npos) {
            m_group.secondPad = false;
            m_group.values[m_group.count++] = static_cast<unsigned>(value);
            if (m_group.count == 4) {
                Emit(out, 3);
            }
        } else if (c == '=' && (m_group.count == 2 || m_group.count == 3)) {
            // Read before Emit clears the count. In "TQ==" the first '=' comes at count 2, emits
            // one byte and lets a second '=' follow.
            const bool first = m_group.count == 2;
            Emit(out, m_group.count - 1);
            m_group.secondPad = first;
        } else if (c == '=' && m_group.count == 0 && m_group.secondPad) {
            m_group.secondPad = false;
        } else {
            Bad(out);
            continue;
        }
        // After this commit, a bad character further along the line takes back only what followed
        // it.
        if (pieces && ++m_lineTokens == Base64Stream::kLinePiece) {
            Commit(out);
        }
    }
    return {input.size(), false};
}

void Base64StreamModel::Finish(std::string& out) {
    // A single leftover value holds six bits, too few for a byte, and is dropped.
    if (m_group.count >= 2) {
        Emit(out, m_group.count - 1);
    }
    // Only this count survives the reset. The commit size returns to 0, so the next stream needs
    // an empty `out`.
    const std::size_t passedOver = m_passedOver;
    *this = Base64StreamModel(m_mode);
    m_passedOver = passedOver;
}

}  // namespace quenbrix::test
