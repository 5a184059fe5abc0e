// Where windows go on the screens: a second window beside the one it belongs to, and a window that would
// be out of reach back onto a screen.
#pragma once

#include <QList>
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

// How much of a window must lie on one screen for the user to reach it with the mouse: this much of it,
// or all of it when it is smaller.
inline constexpr QSize kReachablePart{40, 20};

// The top-left corner for the window `window` (frame included) on screens whose free areas are
// `screens`: where it is when enough of it (kReachablePart) lies on one of them; otherwise moved onto
// the nearest one, as little as it takes to lie wholly on it (at its top-left corner when the window
// is larger). With no screens the window stays.
QPoint OntoScreens(const QRect& window, const QList<QRect>& screens);

}  // namespace quenbrix
