// ProgressDisplay: the gauge and the two time labels as a decode run drives them, with the run's many
// progress steps collected and put on the widgets only when the window is about to show them. A batch
// of small files makes some fifty steps a file; drawing each would cost the window far more than the
// decoding does.
#pragma once

#include <QLabel>
#include <cstdint>
#include <optional>

#include "main_window/gauge.h"

namespace quenbrix {

class ProgressDisplay {
public:
    ProgressDisplay(Gauge& gauge, QLabel& elapsed, QLabel& remaining);

    // At once (a run sets it once): the gauge's maximum, which ends a bytes-read display. A position
    // still waiting goes on the gauge first, so that it is judged against the maximum it was given
    // under.
    void SetMaximum(std::int64_t maximum);
    std::int64_t Maximum() const { return m_gauge.MaxValue(); }
    // Recorded for Show: a position from 0 to the maximum (any other is ignored, as the gauge ignores
    // it), and the labels' durations in nanoseconds, formatted only when shown.
    void SetPosition(std::int64_t position);
    void SetElapsed(std::int64_t nanos) { m_elapsed = nanos; }
    void SetRemaining(std::int64_t nanos) {
        m_remaining = nanos;
        m_remainingCleared = false;
    }
    // Recorded: the bytes read of an input without a size, shown in place of the percentage; the
    // remaining time is then left empty, there being no end to count down to.
    void SetBytesRead(std::int64_t bytes);

    // Puts what was recorded since the last Show on the widgets; each label then takes the width of
    // its new text (a label whose text has not changed since it was last set here is left alone).
    void Show();

private:
    // Sets `label` to the duration `nanos` (empty text for none) and its width to the text's, unless
    // `shownSeconds`, what it was last set to here (whole seconds, -1 for the empty text), is the same.
    static void SetLabelTime(QLabel& label, std::optional<std::int64_t>& shownSeconds,
                             std::optional<std::int64_t> nanos);

    Gauge& m_gauge;
    QLabel& m_elapsedLabel;
    QLabel& m_remainingLabel;
    std::optional<std::int64_t> m_position;
    std::optional<std::int64_t> m_bytesRead;
    std::optional<std::int64_t> m_elapsed;
    std::optional<std::int64_t> m_remaining;
    // The remaining-time label is to be emptied (a bytes-read display).
    bool m_remainingCleared = false;
    // What each label was last given here (see SetLabelTime); none before the first time.
    std::optional<std::int64_t> m_elapsedShown;
    std::optional<std::int64_t> m_remainingShown;
};

}  // namespace quenbrix
