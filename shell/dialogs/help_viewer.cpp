/*
 * Shows help topics in a window of its own and keeps a trail for Back. Requests, links and Back
 * lead to ShowPage, or to ShowFailure when there is nothing to show; these two keep the current
 * context, the history and the Back button in step, with -1 for a failure page. Only ShowTopic
 * reads the file, so links and Back work on the topics of its last reading. While a modal dialog
 * owns the viewer, an event filter on that dialog tells when to let go.
 */
#include "dialogs/help_viewer.h"

#include <QEvent>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QWindow>

#include "dialogs/place_beside.h"
#include "platform/executable_paths.h"
#include "platform/file_name_bytes.h"

#include "ui_help_viewer.h"

namespace quenbrix {

HelpViewer::HelpViewer(std::string helpFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::HelpViewer>()), m_path(std::move(helpFile)) {
    m_ui->setupUi(this);
    if (m_path.find('/') == std::string::npos) {
        m_path = ExecutableDirectory() + m_path;
    }
    connect(m_ui->ContentsBtn, &QPushButton::clicked, this, [this] { ShowTopic(kHelpContentsContext); });
    connect(m_ui->BackBtn, &QPushButton::clicked, this, &HelpViewer::GoBack);
    connect(m_ui->CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    }
    connect(m_ui->TopicText, &QTextBrowser::anchorClicked, this, &HelpViewer::OpenLink);
    m_ui->BackBtn->setEnabled(false);
}

// Defined here, where Ui::HelpViewer is a complete type, as the unique_ptr needs in order to
// delete it.
HelpViewer::~HelpViewer() = default;

void HelpViewer::ShowTopic(int context, QWidget* modalOwner) {
    BelongTo(modalOwner);
    if (m_file.Load(m_path)) {
        ShowPage(context, true);
    } else {
        ShowFailure(QStringLiteral("The help file %1 cannot be used: %2.")
                        .arg(ShownText(m_path), m_file.ErrorText()));
    }
    // Tested before show, so that a viewer already on the screen stays where the user has put it.
    if (!isVisible()) {
        PlaceBesideParent();
    }
    show();
    raise();
    activateWindow();
}

void HelpViewer::BelongTo(QWidget* owner) {
    // A QPointer reads as null once its dialog is destroyed, so the filter is never removed from a
    // dead object.
    if (m_modalOwner != nullptr) {
        m_modalOwner->removeEventFilter(this);
    }
    m_modalOwner = owner;
    if (owner != nullptr) {
        owner->installEventFilter(this);
    }
    // A modal dialog blocks every window but its own and those that stand for it (their transient
    // parent), so the viewer must stand for the dialog to take input while the dialog is up.
    const QWidget* standsFor = owner != nullptr ? owner : parentWidget();
    // Without a native window to stand for, the transient parent stays as it was.
    if (standsFor == nullptr || standsFor->window()->windowHandle() == nullptr) {
        return;
    }
    winId();  // the viewer's own window, made now so that showing it later keeps what is set here
    windowHandle()->setTransientParent(standsFor->window()->windowHandle());
}

bool HelpViewer::eventFilter(QObject* watched, QEvent* event) {
    // Hiding covers each way the dialog can close, accepted or cancelled. The filter is removed
    // while it runs, which Qt allows.
    if (watched == m_modalOwner && event->type() == QEvent::Hide) {
        BelongTo(nullptr);
    }
    return QWidget::eventFilter(watched, event);
}

void HelpViewer::PlaceBesideParent() {
    const QWidget* owner = parentWidget();
    if (owner == nullptr || owner->screen() == nullptr) {
        return;
    }
    // Both rectangles include the window frame, as the position given to move does.
    move(PlaceBeside(owner->frameGeometry(), frameGeometry().size(), owner->screen()->availableGeometry()));
}

QString HelpViewer::PageText() const {
    return m_ui->TopicText->toPlainText();
}

void HelpViewer::OpenLink(const QUrl& link) {
    bool isNumber = false;
    // A link "topic:1050" has the scheme "topic" and the path "1050".
    const int context = link.path().toInt(&isNumber);
    if (link.scheme() == QLatin1String("topic") && isNumber) {
        ShowPage(context, true);
    } else {
        ShowFailure(QStringLiteral("The help file %1 links to %2, which is not a topic.")
                        .arg(ShownText(m_path), link.toString()));
    }
}

void HelpViewer::GoBack() {
    if (m_history.empty()) {
        return;
    }
    const int previous = m_history.back();
    m_history.pop_back();
    // The page being left is not remembered, or Back would swing between two pages for ever. A
    // topic that a later reading of the file no longer holds ends on the failure page.
    ShowPage(previous, false);
}

void HelpViewer::ShowPage(int context, bool remember) {
    const HelpTopic* topic = m_file.Topic(context);
    if (topic == nullptr) {
        ShowFailure(QStringLiteral("The help file %1 has no topic %2.").arg(ShownText(m_path)).arg(context));
        return;
    }
    // Going from 1000 to 1050 pushes 1000; asking for 1050 again pushes nothing. After a failure
    // the context is -1 and nothing is pushed, since ShowFailure has already pushed the topic
    // before it.
    if (remember && m_current >= 0 && m_current != context) {
        m_history.push_back(m_current);
    }
    m_current = context;
    m_ui->TopicText->setHtml(topic->html);
    setWindowTitle(QStringLiteral("Quenbrix Help: ") + topic->title);
    m_ui->BackBtn->setEnabled(!m_history.empty());
}

void HelpViewer::ShowFailure(const QString& text) {
    // A second failure in a row finds -1 here, so the last topic is pushed once only.
    if (m_current >= 0) {
        m_history.push_back(m_current);  // so that Back leads out of the failure
    }
    m_current = -1;
    m_ui->TopicText->setPlainText(text);
    setWindowTitle(QStringLiteral("Quenbrix Help"));
    m_ui->BackBtn->setEnabled(!m_history.empty());
}

}  // namespace quenbrix
