#include "main_window/lines_fit_width.h"

#include <QEvent>
#include <QListView>
#include <QResizeEvent>
#include <QStyledItemDelegate>

namespace quenbrix {

namespace {

class FitWidthDelegate final : public QStyledItemDelegate {
public:
    explicit FitWidthDelegate(QListView& view) : QStyledItemDelegate(&view), m_view(view) {
        view.viewport()->installEventFilter(this);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {m_view.viewport()->width(), QStyledItemDelegate::sizeHint(option, index).height()};
    }

protected:
    // A list laid out top to bottom lays its items out again only when its height changes; the
    // viewport also narrows when the vertical scroll bar comes.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view.viewport() && event->type() == QEvent::Resize &&
            static_cast<QResizeEvent*>(event)->oldSize().width() != m_view.viewport()->width()) {
            m_view.doItemsLayout();
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    QListView& m_view;
};

}  // namespace

void FitLinesToWidth(QListView& view) {
    view.setItemDelegate(new FitWidthDelegate(view));
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setTextElideMode(Qt::ElideMiddle);
}

}  // namespace quenbrix
