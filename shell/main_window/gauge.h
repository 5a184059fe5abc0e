// Gauge: a horizontal progress bar with 64-bit range, its done part in yellow and the percentage done as
// text ("0%" to "100%", rounded down; "0%" while the maximum is 0). For an input whose size is not known
// it shows the bytes read instead ("123456 bytes read"), with no done part. The text is dark over the
// yellow part in every palette, and in the palette's button text over the rest.
//
// Screen readers see a progress bar whose value is the percentage done (0 to 100, its text the shown
// one), told of every change; while it shows bytes read, its range is empty (0 to 0) as for a bar
// that cannot tell how far it is.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

namespace quenbrix {

class Gauge final : public QWidget {
    Q_OBJECT
public:
    explicit Gauge(QWidget* parent = nullptr);

    // A maximum below 0 counts as 0. The position stays; the bar shows at most 100%. Ends the bytes
    // read display.
    void SetMaxValue(std::int64_t maximum);
    std::int64_t MaxValue() const { return m_maxValue; }

    // Taken only when 0 <= progress <= MaxValue(); otherwise the old position stays.
    void SetProgress(std::int64_t progress);
    std::int64_t Progress() const { return m_progress; }

    // Shows `bytes` read in place of the percentage, until the next SetMaxValue.
    void SetBytesRead(std::int64_t bytes);
    bool ShowsBytesRead() const { return m_bytesRead.has_value(); }

    int PercentDone() const;
    // What the bar shows, e.g. "42%".
    QString Text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Repaints and tells screen readers when what the gauge shows has changed.
    void Changed();

    std::int64_t m_maxValue = 100;
    std::int64_t m_progress = 0;
    std::optional<std::int64_t> m_bytesRead;
};

}  // namespace quenbrix
