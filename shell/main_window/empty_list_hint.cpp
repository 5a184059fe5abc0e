/*
 * Lays a label over a list's viewport and shows it only while the model has no rows. The model's
 * row signals drive Update, and an event filter on the viewport makes the label follow its size.
 */
#include "main_window/empty_list_hint.h"

#include <QAbstractItemView>
#include <QEvent>

namespace quenbrix {

EmptyListHint::EmptyListHint(QAbstractItemView& view, const QString& text)
    : QLabel(text, view.viewport()), m_view(view) {
    setObjectName(QStringLiteral("EmptyListHint"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont light = view.font();
    light.setBold(false);
    setFont(light);
    // Drawn over the list's base, a label would take the list's text colour.
    setForegroundRole(QPalette::PlaceholderText);
    setGeometry(view.viewport()->rect());
    view.viewport()->installEventFilter(this);

    // These connections are to the model the view has now, so the view needs its model before the
    // hint is made.
    QAbstractItemModel* model = view.model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyListHint::Update);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyListHint::Update);
    connect(model, &QAbstractItemModel::modelReset, this, &EmptyListHint::Update);
    Update();
}

bool EmptyListHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view.viewport() && event->type() == QEvent::Resize) {
        setGeometry(m_view.viewport()->rect());
    }
    // The resize is only watched, not consumed, so the viewport still handles it.
    return QLabel::eventFilter(watched, event);
}

void EmptyListHint::Update() {
    setVisible(m_view.model()->rowCount() == 0);
}

}  // namespace quenbrix
