#include "main_window/newest_item_in_view.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <memory>

namespace quenbrix {

void KeepNewestItemInView(QAbstractScrollArea& view) {
    QScrollBar* bar = view.verticalScrollBar();
    // Whether the view showed its end before the range changed: the range grows before the value can
    // tell, so the value is read only when it changes.
    auto atEnd = std::make_shared<bool>(bar->value() == bar->maximum());
    QObject::connect(bar, &QScrollBar::valueChanged, bar,
                     [bar, atEnd](int value) { *atEnd = value == bar->maximum(); });
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, atEnd](int, int maximum) {
        if (*atEnd) {
            bar->setValue(maximum);
        }
    });
}

}  // namespace quenbrix
