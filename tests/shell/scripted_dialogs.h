// A DialogHost for tests: records every question in order and answers from queues that the test fills.
// A question with no answer queued gets a refusal and is counted as unexpected, so a test ends with
// QVERIFY(dialogs.AllAnswersUsed()).
#pragma once

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

#include "dialogs/dialog_host.h"

namespace quenbrix::test {

class ScriptedDialogs final : public DialogHost {
public:
    // Every question as one text: "save: TITLE | FILTER | PROPOSAL", "open: DIRECTORY | FILTER",
    // "exists: CAPTION | TEXT | DETAIL | RENAMED",
    // "message: CAPTION | TEXT", "error: CAPTION | TEXT", "modal: OBJECT NAME".
    QStringList asked;

    // Answers to AskSaveName, in order; each runs when its question comes (so it can look at the window
    // in the middle of a run) and returns the name as a path (given as a file URL), or nothing to cancel.
    std::deque<std::function<std::optional<QString>()>> saveAnswers;
    // Answers to AskExistingFile, in order; each runs when its question comes.
    std::deque<std::function<ExistingFileReply()>> existingAnswers;
    // Answers to AskOpenFiles, in order, as the dialog gives them; an empty list cancels.
    std::deque<QList<QUrl>> openAnswers;
    // What to do with a dialog shown modally, in order; returns the dialog's result.
    std::deque<std::function<int(QDialog&)>> modalAnswers;

    int unexpected = 0;

    void AnswerSave(std::optional<QString> name) {
        saveAnswers.push_back([name] { return name; });
    }
    void AnswerExisting(ExistingFileAnswer::Action action, bool forTheRest = false) {
        existingAnswers.push_back([action, forTheRest] { return ExistingFileReply{action, forTheRest}; });
    }
    // Answers the next AskOpenFiles with these paths, as a dialog gives them.
    void AnswerOpen(const QStringList& files);
    bool AllAnswersUsed() const {
        return unexpected == 0 && saveAnswers.empty() && existingAnswers.empty() && openAnswers.empty() &&
               modalAnswers.empty();
    }

    std::optional<QUrl> AskSaveName(const QString& title, const QString& filter,
                                    const QString& proposal) override;
    ExistingFileReply AskExistingFile(const QString& caption, const QString& text, const QString& detail,
                                      const QString& renamed, QWidget* over) override;
    QList<QUrl> AskOpenFiles(const QString& directory, const QString& filter) override;
    void ShowMessage(const QString& caption, const QString& text) override;
    void ShowError(const QString& caption, const QString& text) override;
    int ShowModal(QDialog& dialog) override;
};

}  // namespace quenbrix::test
