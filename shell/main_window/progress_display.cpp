#include "main_window/progress_display.h"

#include "platform/file_name_bytes.h"
#include "run/uu_decode.h"

namespace quenbrix {

ProgressDisplay::ProgressDisplay(Gauge& gauge, QLabel& elapsed, QLabel& remaining)
    : m_gauge(gauge), m_elapsedLabel(elapsed), m_remainingLabel(remaining) {}

void ProgressDisplay::SetMaximum(std::int64_t maximum) {
    if (m_position) {
        m_gauge.SetProgress(*m_position);
        m_position.reset();
    }
    m_bytesRead.reset();  // the maximum would end its display anyway
    m_gauge.SetMaxValue(maximum);
}

void ProgressDisplay::SetBytesRead(std::int64_t bytes) {
    m_bytesRead = bytes;
    m_remaining.reset();
    m_remainingCleared = true;
}

void ProgressDisplay::SetPosition(std::int64_t position) {
    if (position >= 0 && position <= m_gauge.MaxValue()) {
        m_position = position;
    }
}

void ProgressDisplay::Show() {
    if (m_position) {
        m_gauge.SetProgress(*m_position);
        m_position.reset();
    }
    if (m_bytesRead) {
        m_gauge.SetBytesRead(*m_bytesRead);
        m_bytesRead.reset();
    }
    if (m_elapsed) {
        SetLabelText(m_elapsedLabel, m_elapsedText, FormatHMS(*m_elapsed));
        m_elapsed.reset();
    }
    if (m_remainingCleared) {
        SetLabelText(m_remainingLabel, m_remainingText, {});
        m_remainingCleared = false;
    } else if (m_remaining) {
        SetLabelText(m_remainingLabel, m_remainingText, FormatHMS(*m_remaining));
        m_remaining.reset();
    }
}

void ProgressDisplay::SetLabelText(QLabel& label, std::optional<std::string>& shown, std::string text) {
    // A small file's times stay at the same second from one file to the next: measuring the text again
    // for the same width would cost more than its run's own steps.
    if (shown == text) {
        return;
    }
    const QString labelText = ShownText(text);
    label.setText(labelText);
    label.resize(label.fontMetrics().horizontalAdvance(labelText), label.height());
    shown = std::move(text);
}

}  // namespace quenbrix
