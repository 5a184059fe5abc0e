#include "main_window/gauge.h"

#include <QPainter>
#include <algorithm>

#include "run/uu_decode.h"

namespace quenbrix {

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Gauge::SetMaxValue(std::int64_t maximum) {
    maximum = std::max<std::int64_t>(0, maximum);
    if (maximum != m_maxValue || m_bytesRead) {
        m_maxValue = maximum;
        m_bytesRead.reset();
        update();
    }
}

void Gauge::SetBytesRead(std::int64_t bytes) {
    if (bytes != m_bytesRead) {
        m_bytesRead = bytes;
        update();
    }
}

void Gauge::SetProgress(std::int64_t progress) {
    if (progress < 0 || progress > m_maxValue || progress == m_progress) {
        return;
    }
    m_progress = progress;
    update();
}

int Gauge::PercentDone() const {
    return GaugePercent(m_progress, m_maxValue);
}

QString Gauge::Text() const {
    if (m_bytesRead) {
        return QString::number(*m_bytesRead) + QStringLiteral(" bytes read");
    }
    return QString::number(PercentDone()) + QLatin1Char('%');
}

void Gauge::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, palette().button());
    // Pixel width of the done part, from the exact percentage rather than the rounded one, so that the
    // bar grows smoothly on wide gauges; 128 bits keep the product of two 64-bit values exact.
    int done = 0;
    if (m_maxValue > 0 && !m_bytesRead) {
        __extension__ using Wide = unsigned __int128;
        done = static_cast<int>(static_cast<Wide>(std::min(m_progress, m_maxValue)) *
                                static_cast<Wide>(all.width()) / static_cast<Wide>(m_maxValue));
    }
    painter.fillRect(QRect(all.left(), all.top(), done, all.height()), QColor(255, 255, 0));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(all, Qt::AlignCenter, Text());
}

}  // namespace quenbrix
