#include "formats/uu/uu_member_reader.h"

#include "formats/uu/uu_line_rules.h"

namespace quenbrix {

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
