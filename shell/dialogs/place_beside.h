// Where a second window goes so that it does not cover the window it belongs to.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quenbrix {

// The gap between the two windows.
inline constexpr int kBesideGap = 8;

// The top-left corner for a window of `size` (frame included) beside `anchor` (the other window's frame)
// on a screen whose free area is `screen`: right of the anchor when it fits there, else left of it when
// it fits there, else on the side with more room, pushed back onto the screen. Its top is the anchor's,
// pushed onto the screen too. A window larger than the screen keeps its top-left corner on it.
QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& screen);

}  // namespace quenbrix
