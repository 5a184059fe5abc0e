// DialogHost: every modal question the program puts to its user, behind one interface, so the program
// shows real dialogs and tests answer from a script. Each call returns once the user has answered.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "run/decode_view.h"

class QDialog;
class QWidget;

namespace quenbrix {

// The user's answer to the question about an output file that exists.
struct ExistingFileReply {
    ExistingFileAnswer::Action action = ExistingFileAnswer::Action::Skip;
    // "Do the same for the rest of this batch" was ticked.
    bool forTheRest = false;
};

class DialogHost {
public:
    virtual ~DialogHost() = default;

    // Asks for a name to save under. `filter` holds label and pattern pairs joined by "|" (as in
    // "Text | *.txt|All Files | *.*"); `proposal` is the full file name offered. No overwrite prompt.
    // Returns the confirmed file as a file URL, or nothing when the user cancelled.
    //
    // Names come back as URLs because a URL can carry the bytes of a name that are not UTF-8 (as
    // "%E9"), where a text path cannot; whether they survive depends on the dialog that Qt shows.
    virtual std::optional<QUrl> AskSaveName(const QString& title, const QString& filter,
                                            const QString& proposal) = 0;

    // Asks what to do with a member whose output file exists: Replace, Rename (to `renamed`), Skip or
    // Save as..., and whether to do the same for the rest of the batch. `text` names the file ("NAME
    // exists."), `detail` says where it is. Closing the question skips. Unlike the message boxes it
    // stands over `over`, the window that asks, when one is given.
    virtual ExistingFileReply AskExistingFile(const QString& caption, const QString& text,
                                              const QString& detail, const QString& renamed,
                                              QWidget* over) = 0;

    // Asks for one or more existing files, starting in `directory`; `filter` as for AskSaveName.
    // Returns the files as file URLs in the dialog's order, or an empty list when the user cancelled.
    virtual QList<QUrl> AskOpenFiles(const QString& directory, const QString& filter) = 0;

    // A message box: the text, one OK button, no icon, centred on the screen.
    virtual void ShowMessage(const QString& caption, const QString& text) = 0;

    // An error box: the text, one OK button and the error (stop) icon.
    virtual void ShowError(const QString& caption, const QString& text) = 0;

    // Shows a dialog of the program modally and returns its result (QDialog::Accepted or Rejected).
    virtual int ShowModal(QDialog& dialog) = 0;
};

}  // namespace quenbrix
