#include "main_window/progress_display.h"

#include <algorithm>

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
        SetLabelTime(m_elapsedLabel, m_elapsedShown, *m_elapsed);
        m_elapsed.reset();
    }
    if (m_remainingCleared) {
        SetLabelTime(m_remainingLabel, m_remainingShown, std::nullopt);
        m_remainingCleared = false;
    } else if (m_remaining) {
        SetLabelTime(m_remainingLabel, m_remainingShown, *m_remaining);
        m_remaining.reset();
    }
}

void ProgressDisplay::SetLabelTime(QLabel& label, std::optional<std::int64_t>& shownSeconds,
                                   std::optional<std::int64_t> nanos) {
    // FormatHMS shows whole seconds, and a small file's times stay within the same second from one file
    // to the next: formatting and measuring the same text again would cost more than its run's steps.
    constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
    const std::int64_t seconds = nanos ? std::max<std::int64_t>(0, *nanos) / kNanosPerSecond : -1;
    if (shownSeconds == seconds) {
        return;
    }
    const QString text = nanos ? ShownText(FormatHMS(*nanos)) : QString();
    label.setText(text);
    label.resize(label.fontMetrics().horizontalAdvance(text), label.height());
    shownSeconds = seconds;
}

}  // namespace quenbrix
