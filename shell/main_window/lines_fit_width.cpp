#include "main_window/lines_fit_width.h"

#include <QListView>
#include <QStyledItemDelegate>

namespace quenbrix {

namespace {

class FitWidthDelegate final : public QStyledItemDelegate {
public:
    explicit FitWidthDelegate(QListView& view) : QStyledItemDelegate(&view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {m_view.viewport()->width(), QStyledItemDelegate::sizeHint(option, index).height()};
    }

private:
    QListView& m_view;
};

}  // namespace

void FitLinesToWidth(QListView& view) {
    view.setItemDelegate(new FitWidthDelegate(view));
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setTextElideMode(Qt::ElideMiddle);
    // Laid out again at every resize, which asks the delegate for the new width.
    view.setResizeMode(QListView::Adjust);
}

}  // namespace quenbrix
