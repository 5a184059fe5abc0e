// Outline: a frame in the palette's highlight colour over the edge of a widget, which marks the widget
// without changing how it draws itself: the list that has the keyboard focus, or the queue while files
// are dragged over the window. Clicks and drops go through to the widget.
#pragma once

#include <QWidget>

namespace quenbrix {

class Outline final : public QWidget {
    Q_OBJECT
public:
    enum class Shows {
        WhileFocused,  // while `target` has the keyboard focus
        WhenAsked,     // while SetShown(true) says so
    };

    // Lies over all of `target` (as a child of it, above its other children). `width` is the frame's
    // width in pixels; `tinted` washes the inside lightly with the highlight colour too.
    Outline(QWidget& target, Shows shows, int width, bool tinted);

    void SetShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget& m_target;
    int m_width;
    bool m_tinted;
};

}  // namespace quenbrix
