// The program's DialogHost: Qt's file dialogs and message boxes, each shown application-modal.
#pragma once

#include <QStringList>

#include "dialogs/dialog_host.h"

namespace quenbrix {

// Qt name filters ("Label (pattern)") for a filter of label and pattern pairs joined by "|". A pair
// with an empty label is named after its pattern; a trailing label without a pattern is dropped.
QStringList QtNameFilters(const QString& filter);

class WidgetDialogHost final : public DialogHost {
public:
    std::optional<QUrl> AskSaveName(const QString& title, const QString& filter,
                                    const QString& proposal) override;
    ExistingFileReply AskExistingFile(const QString& caption, const QString& text, const QString& detail,
                                      const QString& renamed, QWidget* over) override;
    QList<QUrl> AskOpenFiles(const QString& directory, const QString& filter) override;
    void ShowMessage(const QString& caption, const QString& text) override;
    void ShowError(const QString& caption, const QString& text) override;
    int ShowModal(QDialog& dialog) override;
};

}  // namespace quenbrix
