#include "main_window/lines_fit_width.h"

#include <QEvent>
#include <QListView>
#include <QResizeEvent>
#include <QStyledItemDelegate>

namespace quenbrix {

namespace {

class FitWidthDelegate final : public QStyledItemDelegate {
public:
    explicit FitWidthDelegate(QListView& view)
        : QStyledItemDelegate(&view), m_view(view), m_viewport(view.viewport()) {
        m_viewport->installEventFilter(this);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {m_view.viewport()->width(), QStyledItemDelegate::sizeHint(option, index).height()};
    }

protected:
    // A list laid out top to bottom lays its items out again only when its height changes; the
    // viewport also narrows when the vertical scroll bar comes.
    // The view itself is not asked here: its viewport's events go on while the view is taken apart.
    // The viewport is no editor, so the delegate's own filter, which is for editors, is not asked either.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_viewport) {
            return QStyledItemDelegate::eventFilter(watched, event);
        }
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->oldSize().width() != resize->size().width()) {
                m_view.doItemsLayout();
            }
        }
        return false;
    }

private:
    QListView& m_view;
    QWidget* m_viewport;
};

}  // namespace

void FitLinesToWidth(QListView& view) {
    view.setItemDelegate(new FitWidthDelegate(view));
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setTextElideMode(Qt::ElideMiddle);
}

}  // namespace quenbrix
