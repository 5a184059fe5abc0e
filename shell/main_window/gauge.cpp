/*
 * Paints a progress bar with its text over it and offers the same state to assistive tools. The
 * setters ignore values that change nothing; otherwise they store the value and call Changed,
 * which asks for a repaint and announces it. There are two modes: a percentage of m_maxValue, or,
 * after SetBytesRead, a plain byte count without a bar, which lasts until SetMaxValue is called.
 */
#include "main_window/gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>

#include "run/uu_decode.h"

namespace quenbrix {

namespace {

class GaugeAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(Gauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The cast must come before the conversion to void*: with two base classes, the
            // address of the value interface need not be that of the object.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? TheGauge()->Text() : QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return ShowsPercent() ? TheGauge()->PercentDone() : 0; }
    void setCurrentValue(const QVariant& /*value*/) override {}  // progress is the run's to set
    // Equal to the minimum while bytes are counted, as there is then no total to measure against.
    QVariant maximumValue() const override { return ShowsPercent() ? 100 : 0; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const Gauge* TheGauge() const { return static_cast<const Gauge*>(widget()); }
    bool ShowsPercent() const { return !TheGauge()->ShowsBytesRead(); }
};

QAccessibleInterface* GaugeAccessibleFactory(const QString& /*className*/, QObject* object) {
    auto* gauge = qobject_cast<Gauge*>(object);
    // Qt asks the factory about other classes too; null leaves those to the other factories.
    return gauge == nullptr ? nullptr : new GaugeAccessible(gauge);
}

}  // namespace

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
    // Promises Qt that paintEvent covers every pixel, which its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    static const bool factoryInstalled = (QAccessible::installFactory(&GaugeAccessibleFactory), true);
    (void)factoryInstalled;
}

void Gauge::Changed() {
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, PercentDone());
        QAccessible::updateAccessibility(&event);
    }
}

void Gauge::SetMaxValue(std::int64_t maximum) {
    maximum = std::max<std::int64_t>(0, maximum);
    // In byte mode even an unchanged maximum must go through, since this call is what ends that
    // mode.
    if (maximum != m_maxValue || m_bytesRead) {
        m_maxValue = maximum;
        m_bytesRead.reset();
        Changed();
    }
}

void Gauge::SetBytesRead(std::int64_t bytes) {
    // An empty optional differs from every number, so the first call switches the mode even with
    // 0.
    if (bytes != m_bytesRead) {
        m_bytesRead = bytes;
        Changed();
    }
}

void Gauge::SetProgress(std::int64_t progress) {
    // Values out of range are dropped, not clamped: with a maximum of 100, 101 leaves the bar
    // where it was. A larger maximum must therefore be set before progress beyond the old one.
    if (progress < 0 || progress > m_maxValue || progress == m_progress) {
        return;
    }
    m_progress = progress;
    Changed();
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
        // For 1 of 3 on 1000 pixels this gives 333. The min is needed because SetMaxValue can
        // lower the maximum below the stored progress.
        done = static_cast<int>(static_cast<Wide>(std::min(m_progress, m_maxValue)) *
                                static_cast<Wide>(all.width()) / static_cast<Wide>(m_maxValue));
    }
    const QRect donePart(all.left(), all.top(), done, all.height());
    painter.fillRect(donePart, QColor(255, 255, 0));
    // Drawn once per part, each clipped to it: a dark palette's light text would vanish on yellow.
    const QString text = Text();
    painter.setClipRect(donePart);
    painter.setPen(Qt::black);
    painter.drawText(all, Qt::AlignCenter, text);
    // Starts at pixel done, where the yellow part ends; both draws centre the text in the whole
    // rectangle, so its two parts line up.
    painter.setClipRect(all.adjusted(done, 0, 0, 0));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(all, Qt::AlignCenter, text);
}

}  // namespace quenbrix
