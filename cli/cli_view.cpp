#include "cli_view.h"

#include <cstdio>
#include <istream>
#include <ostream>

#include "run/uu_decode.h"

namespace quenbrix {

namespace {

// Room on one terminal line, so that redrawing in place never wraps.
constexpr std::size_t kProgressWidth = 79;
constexpr std::string_view kEraseLine = "\r\x1b[K";

// Names come from the input file, which may hold escape sequences; a terminal must not act on them.
std::string TerminalSafe(std::string_view text) {
    std::string safe(text);
    for (char& c : safe) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return safe;
}

}  // namespace

CliView::CliView(CliStreams streams, CliViewOptions options) : m_io(streams), m_options(options) {}

void CliView::AppendStatusLine(std::string_view line) {
    if (m_options.quiet) {
        return;
    }
    ClearProgress();
    // Left in the stream's buffer: a batch of many small files would otherwise pay a system call per
    // line. ToErr flushes it before anything goes to standard error, so that a terminal or file both
    // streams share gets the lines in the order they were made.
    m_io.out << line << '\n';
}

void CliView::MemberWritten(std::string_view path, std::int64_t bytes) {
    AppendStatusLine(std::string(path) + ": " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"));
}

void CliView::SetStatusText(std::string_view text) {
    m_status = text;
    DrawProgress();
}

void CliView::SetGaugeMaximum(std::int64_t maximum) {
    m_maximum = maximum;
    m_bytesRead.reset();
}

void CliView::SetGaugePosition(std::int64_t position) {
    if (position < 0 || position > m_maximum) {
        return;
    }
    m_position = position;
    DrawProgress();
}

void CliView::SetBytesRead(std::int64_t bytes) {
    m_bytesRead = bytes;
    DrawProgress();
}

std::optional<std::string> CliView::AskSaveName(std::string_view /*filter*/, std::string_view proposal) {
    ClearProgress();
    std::string answer;
    if (m_io.stdinIsTerminal) {
        ToErr("File exists: " + TerminalSafe(proposal) + "\nSave as (empty to skip): ");
        if (!std::getline(m_io.in, answer)) {
            answer.clear();
            ToErr("\n");
        }
    }
    if (answer.empty()) {
        return std::nullopt;  // the run says that the entry was kept
    }
    return answer;
}

std::string CliView::ForErr(std::string_view text) const {
    return m_io.stderrIsTerminal ? TerminalSafe(text) : std::string(text);
}

void CliView::ShowMessage(std::string_view text) {
    ClearProgress();
    ++m_messages;
    ToErr(ForErr(text) + '\n');
}

void CliView::EndFile() {
    ClearProgress();
    m_status.clear();
    m_position = 0;
    m_bytesRead.reset();
}

void CliView::DrawProgress() {
    if (!m_io.stderrIsTerminal) {
        return;
    }
    std::string line;
    if (m_bytesRead) {
        line = std::to_string(*m_bytesRead) + " bytes  elapsed " + FormatHMS(m_elapsed);
    } else {
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", GaugePercent(m_position, m_maximum));
        line = std::string(percent) + "  elapsed " + FormatHMS(m_elapsed) + "  remaining " +
               FormatHMS(m_remaining);
    }
    if (!m_status.empty()) {
        line += "  " + TerminalSafe(m_status);
    }
    if (line.size() > kProgressWidth) {
        line.resize(kProgressWidth);
    }
    ToErr(std::string(kEraseLine) + line);
    m_progressShown = true;
}

void CliView::ClearProgress() {
    if (m_progressShown) {
        ToErr(kEraseLine);
        m_progressShown = false;
    }
}

void CliView::ToErr(std::string_view text) {
    m_io.out.flush();
    // One piece, so that an unbuffered standard error makes one system call of it.
    m_io.err << text;
    m_io.err.flush();
}

}  // namespace quenbrix
