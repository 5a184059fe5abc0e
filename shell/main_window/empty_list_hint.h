// EmptyListHint: a light line of text over a list that is empty, telling the user how to fill it.
#pragma once

#include <QLabel>

class QAbstractItemView;

namespace quenbrix {

class EmptyListHint final : public QLabel {
    Q_OBJECT
public:
    // Lies over `view`'s visible area (as a child of it) and shows `text` centred, in the placeholder
    // colour, while the view's model has no rows. Clicks and drops go through to what lies below.
    EmptyListHint(QAbstractItemView& view, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Update();

    QAbstractItemView& m_view;
};

}  // namespace quenbrix
