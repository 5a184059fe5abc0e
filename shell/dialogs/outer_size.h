// OuterSize: gives a top-level window an outer size, frame included.
//
// A window manager adds the frame only once the window is on the screen, and reports it with a move
// of the window (the manager puts the window inside its frame). So the size is applied at once, with
// the frame known then (none before the first showing), and again whenever a showing, move or resize
// of the window reveals a different frame, until a frame that is not empty has been allowed for. Later
// resizes, the user's included, are left alone. Without a window manager the frame stays empty and
// the window itself has the outer size.
#pragma once

#include <QObject>
#include <QSize>
#include <functional>

class QWidget;

namespace quenbrix {

class OuterSize final : public QObject {
public:
    // The width and height that the frame adds to `window`'s own size.
    using FrameReader = std::function<QSize(const QWidget& window)>;
    // What the platform says of the frame now.
    static QSize PlatformFrame(const QWidget& window);

    // Resizes `window` at once and watches it; the object is a child of the window.
    OuterSize(QWidget& window, QSize outer, FrameReader frame = PlatformFrame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply(QSize frame);

    QWidget& m_window;
    QSize m_outer;
    FrameReader m_frame;
    QSize m_appliedFrame;
};

}  // namespace quenbrix
