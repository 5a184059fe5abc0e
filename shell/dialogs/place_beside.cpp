/*
 * Works out window positions from rectangles alone and leaves the moving to the caller.
 * PlaceBeside sets a window next to another, and OntoScreens brings back one that shows too little
 * on every screen; both use PushInside to keep the result on a screen.
 */
#include "dialogs/place_beside.h"

#include <algorithm>
#include <limits>

namespace quenbrix {

namespace {

// `start` moved so that `length` from it lies within [low, high), or to `low` when it cannot.
int PushInside(int start, int length, int low, int high) {
    // The low bound is applied last and so wins. Within [0, 1000), start 900 and length 300 give
    // 700; length 1200 gives -200, raised to 0.
    return std::max(low, std::min(start, high - length));
}

// How far apart two ranges are along one axis; 0 when they overlap or touch.
long long Gap(int start, int length, int otherStart, int otherLength) {
    // Widened before adding, so that the sum cannot overflow an int.
    const long long end = static_cast<long long>(start) + length;
    const long long otherEnd = static_cast<long long>(otherStart) + otherLength;
    return std::max({0LL, otherStart - end, start - otherEnd});
}

}  // namespace

QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& screen) {
    // Taken from x and width because QRect::right() is one less than this end.
    const int screenEnd = screen.x() + screen.width();
    const int right = anchor.x() + anchor.width() + kBesideGap;
    const int left = anchor.x() - kBesideGap - size.width();
    int x = 0;
    if (right + size.width() <= screenEnd) {
        x = right;
    } else if (left >= screen.x()) {
        x = left;
    } else {
        // Neither side fits, so the roomier one is taken, the right on a tie, and the push back
        // onto the screen covers part of the anchor.
        const int roomRight = screenEnd - right;
        const int roomLeft = anchor.x() - kBesideGap - screen.x();
        x = PushInside(roomRight >= roomLeft ? right : left, size.width(), screen.x(), screenEnd);
    }
    const int y = PushInside(anchor.y(), size.height(), screen.y(), screen.y() + screen.height());
    return {x, y};
}

QPoint OntoScreens(const QRect& window, const QList<QRect>& screens) {
    // A window smaller than the reachable part need only show whole.
    const QSize needed = kReachablePart.boundedTo(window.size());
    const QRect* nearest = nullptr;
    long long nearestDistance = std::numeric_limits<long long>::max();
    for (const QRect& screen : screens) {
        const QRect onIt = window.intersected(screen);
        if (onIt.width() >= needed.width() && onIt.height() >= needed.height()) {
            return window.topLeft();
        }
        const long long dx = Gap(window.x(), window.width(), screen.x(), screen.width());
        const long long dy = Gap(window.y(), window.height(), screen.y(), screen.height());
        // Squared distances order the screens as well as true ones do; on a tie the earlier screen
        // stays.
        if (dx * dx + dy * dy < nearestDistance) {
            nearestDistance = dx * dx + dy * dy;
            nearest = &screen;
        }
    }
    // With no screens listed, the window keeps its place.
    if (nearest == nullptr) {
        return window.topLeft();
    }
    return {PushInside(window.x(), window.width(), nearest->x(), nearest->x() + nearest->width()),
            PushInside(window.y(), window.height(), nearest->y(), nearest->y() + nearest->height())};
}

}  // namespace quenbrix
