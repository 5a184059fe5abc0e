#include "dialogs/place_beside.h"

#include <algorithm>

namespace quenbrix {

namespace {

// `start` moved so that `length` from it lies within [low, high), or to `low` when it cannot.
int PushInside(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

}  // namespace

QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& screen) {
    const int screenEnd = screen.x() + screen.width();
    const int right = anchor.x() + anchor.width() + kBesideGap;
    const int left = anchor.x() - kBesideGap - size.width();
    int x = 0;
    if (right + size.width() <= screenEnd) {
        x = right;
    } else if (left >= screen.x()) {
        x = left;
    } else {
        const int roomRight = screenEnd - right;
        const int roomLeft = anchor.x() - kBesideGap - screen.x();
        x = PushInside(roomRight >= roomLeft ? right : left, size.width(), screen.x(), screenEnd);
    }
    const int y = PushInside(anchor.y(), size.height(), screen.y(), screen.y() + screen.height());
    return {x, y};
}

}  // namespace quenbrix
