/*
 * Turns a batch's record into a two-level tree, inputs at the top with their files and problems
 * beneath, and hands the chosen file or its folder to the desktop. A file row carries its path
 * bytes under kPathRole and the other rows carry nothing there, so that one role decides which row
 * counts as chosen, whether the buttons are enabled and what is opened. SetResults fills the tree
 * and selects a file; ShowBeside only places and shows the window.
 */
#include "dialogs/results_view.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QLocale>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidgetItemIterator>

#include "dialogs/place_beside.h"
#include "io/path_parts.h"
#include "platform/file_name_bytes.h"

#include "ui_results_view.h"

namespace quenbrix {

namespace {

// Where a file item keeps the bytes of its path.
constexpr int kPathRole = Qt::UserRole;

// The number is written as the default locale groups it, so 1234567 reads "1,234,567 bytes" in a
// US English one; 0 takes the plural.
QString SizeText(std::int64_t bytes) {
    return bytes == 1 ? QStringLiteral("1 byte")
                      : QLocale().toString(static_cast<qlonglong>(bytes)) + " bytes";
}

}  // namespace

ResultsView::ResultsView(Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::ResultsView>()), m_desktop(desktop) {
    m_ui->setupUi(this);
    // A stretching last section would give the spare width to the size column, which is to stay as
    // wide as its contents.
    m_ui->ResultsTree->header()->setStretchLastSection(false);
    m_ui->ResultsTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_ui->ResultsTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_ui->FailureLabel->hide();
    connect(m_ui->OpenFileBtn, &QPushButton::clicked, this, [this] { OpenChosen(false); });
    connect(m_ui->OpenFolderBtn, &QPushButton::clicked, this, [this] { OpenChosen(true); });
    connect(m_ui->CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->ResultsTree, &QTreeWidget::itemActivated, this, [this] { OpenChosen(false); });
    connect(m_ui->ResultsTree, &QTreeWidget::currentItemChanged, this, &ResultsView::UpdateButtons);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    }
    UpdateButtons();
}

// Defined here because destroying m_ui needs the complete Ui::ResultsView, which the header only
// declares.
ResultsView::~ResultsView() = default;

void ResultsView::SetResults(const BatchResults& results) {
    QTreeWidget* tree = m_ui->ResultsTree;
    tree->clear();
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const InputResult& input : results.Inputs()) {
        auto* inputItem = new QTreeWidgetItem(tree, {ShownText(input.input)});
        QFont bold = inputItem->font(0);
        bold.setBold(true);
        inputItem->setFont(0, bold);
        inputItem->setToolTip(0, ShownText(input.input));
        for (const WrittenFile& file : input.files) {
            auto* item = new QTreeWidgetItem(inputItem, {ShownText(file.path), SizeText(file.bytes)});
            // The bytes are kept beside the shown text, since a path that is not UTF-8 could not
            // be recovered from a QString.
            item->setData(0, kPathRole, QByteArray::fromStdString(file.path));
            item->setToolTip(0, ShownText(file.path));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        if (input.files.empty()) {
            auto* none = new QTreeWidgetItem(inputItem, {QStringLiteral("No file written")});
            none->setForeground(0, palette().color(QPalette::PlaceholderText));
        }
        for (const std::string& problem : input.problems) {
            auto* item = new QTreeWidgetItem(inputItem, {ShownText(problem)});
            item->setIcon(0, warning);
            item->setToolTip(0, ShownText(problem));
            // Has to follow the item's insertion: QTreeWidgetItem ignores this call while it
            // belongs to no tree.
            item->setFirstColumnSpanned(true);
        }
    }
    tree->expandAll();
    // The first file written is chosen, so that Enter or Open File opens it at once.
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
        if (!(*it)->data(0, kPathRole).toByteArray().isEmpty()) {
            tree->setCurrentItem(*it);
            break;
        }
    }
    m_ui->SummaryLabel->setText(ResultsSummary(results.FileCount(), results.ProblemCount()));
    m_ui->FailureLabel->hide();
    // Called outright, so that the buttons are right even when no file was found to select above.
    UpdateButtons();
}

void ResultsView::ShowBeside() {
    // A window that is already visible is not moved, so it stays where the user put it.
    if (!isVisible() && parentWidget() != nullptr && parentWidget()->screen() != nullptr) {
        move(PlaceBeside(parentWidget()->frameGeometry(), frameGeometry().size(),
                         parentWidget()->screen()->availableGeometry()));
    }
    show();
    // For a window that is already open show() changes nothing, so these two bring it forward.
    raise();
    activateWindow();
}

// Input rows, problem rows and the "No file written" row have no kPathRole data, which reads as an
// empty byte array and so gives an empty string, just as no current row does.
std::string ResultsView::ChosenFile() const {
    const QTreeWidgetItem* item = m_ui->ResultsTree->currentItem();
    return item == nullptr ? std::string() : item->data(0, kPathRole).toByteArray().toStdString();
}

void ResultsView::OpenChosen(bool folder) {
    const std::string file = ChosenFile();
    if (file.empty()) {
        return;  // an input or a problem: nothing to open
    }
    const std::string target = folder ? DirectoryPart(file) : file;
    if (m_desktop.OpenUrl(FileUrlOfName(target))) {
        m_ui->FailureLabel->hide();
    } else {
        m_ui->FailureLabel->setText(QStringLiteral("The desktop could not open %1.").arg(ShownText(target)));
        m_ui->FailureLabel->show();
    }
}

void ResultsView::UpdateButtons() {
    const bool chosen = !ChosenFile().empty();
    m_ui->OpenFileBtn->setEnabled(chosen);
    m_ui->OpenFolderBtn->setEnabled(chosen);
}

}  // namespace quenbrix
