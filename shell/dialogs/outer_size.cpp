/*
 * Resizes a window so that its own size and its frame together make the wanted outer size. The
 * constructor and the event filter both go through Apply, which ends the watching once the reader
 * reports a frame that is not 0 by 0.
 */
#include "dialogs/outer_size.h"

#include <QEvent>
#include <QWidget>

namespace quenbrix {

QSize OuterSize::PlatformFrame(const QWidget& window) {
    return window.frameGeometry().size() - window.geometry().size();
}

OuterSize::OuterSize(QWidget& window, QSize outer, FrameReader frame)
    : QObject(&window), m_window(window), m_outer(outer), m_frame(std::move(frame)) {
    m_window.installEventFilter(this);
    Apply(m_frame(m_window));
}

bool OuterSize::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &m_window && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
        const QSize frame = m_frame(m_window);
        if (frame != m_appliedFrame) {
            Apply(frame);
        }
    }
    return QObject::eventFilter(watched, event);
}

void OuterSize::Apply(QSize frame) {
    // Recorded before the resize, whose own event may come back through the filter and must find
    // the frame unchanged. An outer 400 by 300 with a frame of 8 by 30 leaves 392 by 270.
    m_appliedFrame = frame;
    if (!frame.isNull()) {
        // The frame is the window manager's from now on; a later resize is the user's to make.
        m_window.removeEventFilter(this);
    }
    m_window.resize(m_outer - frame);
}

}  // namespace quenbrix
