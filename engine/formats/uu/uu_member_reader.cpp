#include "formats/uu/uu_member_reader.h"

#include <algorithm>

#include "formats/uu/uu_line_rules.h"

namespace quenbrix {

bool UuMemberReader::TakeStandardLines(TFileBuffer& input, TFileBuffer& output, std::int64_t until) {
    const std::string_view block = input.BlockLeft();
    // After n more bytes the position is BufFilePos + BufPos + n; the line that takes it past `until`
    // is left to the line rules, so that the progress step comes before it as it always does.
    const std::int64_t limit = until - (input.BufFilePos + input.BufPos);
    if (block.size() <= decoders::kStandardLineChars ||
        limit <= static_cast<std::int64_t>(decoders::kStandardLineChars)) {
        return false;
    }
    const std::span<char> room = output.RoomLeft();
    const decoders::LineRun run = m_standardLines(
        block.data(), block.size(),
        static_cast<std::size_t>(std::min<std::int64_t>(limit, static_cast<std::int64_t>(block.size()))),
        room.data(), room.size());
    input.Skip(run.consumed);
    output.Wrote(run.written);
    return run.consumed > 0;
}

ReadStop UuMemberReader::Read(TFileBuffer& input, TFileBuffer* output, std::int64_t until) {
    // No clock and no call per line that leaves this loop: a progress step, some fifty an input, is
    // the only way out but the markers.
    for (;;) {
        std::string_view line;
        if (m_holding) {
            m_holding = false;
            line = m_held;
        } else {
            if (input.EndOfFile) {
                return ReadStop::InputEnd;
            }
            // A standard line is never a marker, and in a skipped block nothing is decoded; until the
            // member's first data line has told its alphabet, every line is the line rules' to judge.
            if (m_standardLines != nullptr && output != nullptr && !m_skipping &&
                m_alphabet == MemberAlphabet::kUu && TakeStandardLines(input, *output, until)) {
                continue;
            }
            line = input.ReadLine();
            if (input.BufFilePos + input.BufPos > until) {
                m_held = line;
                m_holding = true;
                return ReadStop::Progress;
            }
        }

        if (m_alphabet != MemberAlphabet::kUu) {
            // A skipped line, and a line that acts as a skip marker, is no data of the member's own.
            if (m_alphabet == MemberAlphabet::kNeither && !m_skipping && !line.starts_with("END") &&
                !line.starts_with("BEGIN")) {
                m_alphabet = AlphabetOfFirstLine(line);
            }
            if (m_alphabet == MemberAlphabet::kXx) {
                if (const DataLine data = ParseXxDataLine(line); data.count > 0) {
                    if (!m_skipping && output != nullptr) {
                        output->WriteData(DecodeXxLine(data.payload, data.count).view());
                    }
                    continue;
                }
            }
        }

        // Every marker starts with a lower-case letter or "=" and no data line holds a lower-case
        // letter, so a data line is let through at its first character.
        const char first = line.empty() ? '\0' : line.front();
        if ((first >= 'a' && first <= 'z') || first == '=') {
            // A split-part header ("section ") is neither marker nor data.
            if (const MemberKind kind = BeginMarker(line); kind != MemberKind::None) {
                m_skipping = false;
                m_alphabet = MemberAlphabet::kUu;
                return NewMember(line, kind);
            }
            if (line == "end") {
                m_alphabet = MemberAlphabet::kUu;
                return ReadStop::MemberEnd;
            }
        }

        // Markers act even inside a skipped block; only their use as data is suppressed.
        if (first == 'E' && line.starts_with("END")) {
            m_skipping = true;
        }
        if (first == 'B' && line.starts_with("BEGIN")) {
            m_skipping = false;
        }
        if (m_skipping || m_alphabet == MemberAlphabet::kXx) {
            continue;
        }

        const DataLine data = ParseDataLine(line);
        if (data.count > 0 && output != nullptr) {
            output->WriteData(DecodeLine(data.payload, data.count).view());
        }
    }
}

}  // namespace quenbrix
