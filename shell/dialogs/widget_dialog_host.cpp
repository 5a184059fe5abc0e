#include "dialogs/widget_dialog_host.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quenbrix {

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    // No parent: the box belongs to the program, not to a window, so Qt centres it on the screen.
    // Plain text: messages carry file names, which must not be read as markup.
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString label = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        if (label.isEmpty()) {
            filters << pattern;
        } else if (label.endsWith(QLatin1Char(')'))) {
            filters << label;  // already names its pattern, as in "UUE files (*.uue)"
        } else {
            filters << label + QStringLiteral(" (") + pattern + QLatin1Char(')');
        }
    }
    return filters;
}

// Qt's dialogs and names that are not UTF-8 (tried with Qt 6.4 and GTK 3.24):
// - Qt's own dialog lists no entry whose name is not UTF-8 (its directory listing leaves them out), so
//   such a file cannot be chosen nor such a directory entered.
// - The GTK dialog lists them ("caf\uFFFD.uue (invalid encoding)") and lets one be chosen, but Qt makes
//   a text of GTK's bytes, so its path and its URL hold U+FFFD and name another file.
// - The desktop portal's dialog answers with URLs, which Qt keeps as they come: the bytes survive as
//   "%XX" in selectedUrls() and are lost only in selectedFiles().
// A GTK dialog (in the program or behind the portal) matches "*.uue" against the shown name, which
// ends in "(invalid encoding)", so only a filter such as "*" shows these files at all. A directory or
// a proposed name reaches every dialog as text, so a dialog cannot start in such a directory.
// The URLs are therefore what is returned; the window reads the bytes from them as from a drop.
std::optional<QUrl> WidgetDialogHost::AskSaveName(const QString& title, const QString& filter,
                                                  const QString& proposal) {
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(QtNameFilters(filter));
    dialog.selectFile(proposal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedUrls().constFirst();
}

ExistingFileReply WidgetDialogHost::AskExistingFile(const QString& caption, const QString& text,
                                                    const QString& detail, const QString& renamed,
                                                    QWidget* over) {
    using Action = ExistingFileAnswer::Action;
    // Over the window whose batch asks, not in the middle of the screen: the question is about what
    // that window is doing.
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, over);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    box.setObjectName(QStringLiteral("ExistingFileQuestion"));
    // Plain text: the names come from the input and must not be read as markup or access keys.
    QString renameText = renamed;
    renameText.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const std::pair<QPushButton*, Action> buttons[] = {
        {box.addButton(QStringLiteral("&Replace"), QMessageBox::DestructiveRole), Action::Replace},
        {box.addButton(QStringLiteral("Re&name (%1)").arg(renameText), QMessageBox::AcceptRole),
         Action::Rename},
        {box.addButton(QStringLiteral("&Skip"), QMessageBox::RejectRole), Action::Skip},
        {box.addButton(QStringLiteral("Save &as..."), QMessageBox::ActionRole), Action::SaveAs},
    };
    // Renaming loses nothing, so Enter does it; Escape and the window's close skip.
    box.setDefaultButton(buttons[1].first);
    box.setEscapeButton(buttons[2].first);
    auto* rest = new QCheckBox(QStringLiteral("&Do the same for the rest of this batch"));
    box.setCheckBox(rest);
    box.exec();
    ExistingFileReply reply;
    for (const auto& [button, action] : buttons) {
        if (box.clickedButton() == button) {
            reply.action = action;
        }
    }
    reply.forTheRest = rest->isChecked();
    return reply;
}

QList<QUrl> WidgetDialogHost::AskOpenFiles(const QString& directory, const QString& filter) {
    QFileDialog dialog(nullptr, QStringLiteral("Open"), directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(QtNameFilters(filter));
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedUrls();
}

void WidgetDialogHost::ShowMessage(const QString& caption, const QString& text) {
    ShowBox(QMessageBox::NoIcon, caption, text);
}

void WidgetDialogHost::ShowError(const QString& caption, const QString& text) {
    ShowBox(QMessageBox::Critical, caption, text);
}

int WidgetDialogHost::ShowModal(QDialog& dialog) {
    return dialog.exec();
}

}  // namespace quenbrix
