#include "main_window/outline.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace quenbrix {

Outline::Outline(QWidget& target, Shows shows, int width, bool tinted)
    : QWidget(&target), m_target(target), m_width(width), m_tinted(tinted) {
    setObjectName(shows == Shows::WhileFocused ? QStringLiteral("FocusOutline") : QStringLiteral("Outline"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target.rect());
    target.installEventFilter(this);
    if (shows == Shows::WhileFocused) {
        // Focus moves between the target and its own parts (a list's viewport) count as the target's.
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { SetShown(now != nullptr && m_target.isAncestorOf(now)); });
        SetShown(target.hasFocus());
    } else {
        SetShown(false);
    }
}

void Outline::SetShown(bool shown) {
    if (shown) {
        raise();  // above the parts that the target adds later (a list's scroll bars)
    }
    setVisible(shown);
}

bool Outline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_target && event->type() == QEvent::Resize) {
        setGeometry(m_target.rect());
    }
    return QWidget::eventFilter(watched, event);
}

void Outline::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor highlight = palette().color(QPalette::Highlight);
    if (m_tinted) {
        QColor wash = highlight;
        wash.setAlpha(40);
        painter.fillRect(rect(), wash);
    }
    QPen pen(highlight, m_width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen's width is centred on the line; inset by half of it, the frame lies inside the widget.
    const qreal inset = m_width / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

}  // namespace quenbrix
