/*
 * Answers the shell's requests for dialogs with modal Qt widgets. The file dialogs and message
 * boxes are built on the stack and run with exec, so the call blocks until the user answers and
 * nothing outlives it; ShowModal instead runs a dialog that its caller owns. Both file dialogs
 * translate their filters through QtNameFilters.
 */
#include "widget_dialog_host.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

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

// Turns label and pattern pairs into Qt's form of one text for each filter: "Text|*.txt" becomes
// "Text (*.txt)", and "|*.txt" becomes "*.txt".
QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Steps by whole pairs, so a last label without a pattern is dropped, and an empty filter,
    // which splits into one empty part, gives no filters.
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

std::optional<QString> WidgetDialogHost::AskSaveName(const QString& title, const QString& filter,
                                                     const QString& proposal) {
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Without this Qt would ask its own overwrite question; an existing name goes back to the
    // caller like any other.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(QtNameFilters(filter));
    dialog.selectFile(proposal);
    // The emptiness test also guards constFirst, which needs a list with at least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

QStringList WidgetDialogHost::AskOpenFiles(const QString& directory, const QString& filter) {
    QFileDialog dialog(nullptr, QStringLiteral("Open"), directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(QtNameFilters(filter));
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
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
