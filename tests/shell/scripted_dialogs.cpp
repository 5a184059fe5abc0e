/*
 * Plays the part of the user in tests. Each call first adds one line to the record and then, if it
 * needs an answer, takes the oldest from the queue of its kind. With that queue empty it raises
 * the count of unexpected questions and returns a refusal, so a run does not hang. Tests compare
 * the recorded lines as exact text, so changing a format here changes what they must expect.
 */
#include "scripted_dialogs.h"

namespace quenbrix::test {

void ScriptedDialogs::AnswerOpen(const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls << QUrl::fromLocalFile(file);
    }
    openAnswers.push_back(urls);
}

std::optional<QUrl> ScriptedDialogs::AskSaveName(const QString& title, const QString& filter,
                                                 const QString& proposal) {
    asked << QStringLiteral("save: %1 | %2 | %3").arg(title, filter, proposal);
    if (saveAnswers.empty()) {
        ++unexpected;
        return std::nullopt;
    }
    // Taken off the queue before it is called, so that an answer which itself brings up another
    // question finds the next one in front.
    const auto answer = std::move(saveAnswers.front());
    saveAnswers.pop_front();
    const std::optional<QString> name = answer();
    return name ? std::optional<QUrl>(QUrl::fromLocalFile(*name)) : std::nullopt;
}

ExistingFileReply ScriptedDialogs::AskExistingFile(const QString& caption, const QString& text,
                                                   const QString& detail, const QString& renamed,
                                                   QWidget* /*over*/) {
    asked << QStringLiteral("exists: %1 | %2 | %3 | %4").arg(caption, text, detail, renamed);
    if (existingAnswers.empty()) {
        ++unexpected;
        return {};
    }
    const auto answer = std::move(existingAnswers.front());
    existingAnswers.pop_front();
    return answer();
}

QList<QUrl> ScriptedDialogs::AskOpenFiles(const QString& directory, const QString& filter) {
    asked << QStringLiteral("open: %1 | %2").arg(directory, filter);
    if (openAnswers.empty()) {
        ++unexpected;
        return {};
    }
    QList<QUrl> answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

// Needs no answer, so it is never counted as unexpected; a test notices it only by checking the
// record.
void ScriptedDialogs::ShowMessage(const QString& caption, const QString& text) {
    asked << QStringLiteral("message: %1 | %2").arg(caption, text);
}

void ScriptedDialogs::ShowError(const QString& caption, const QString& text) {
    asked << QStringLiteral("error: %1 | %2").arg(caption, text);
}

int ScriptedDialogs::ShowModal(QDialog& dialog) {
    asked << QStringLiteral("modal: ") + dialog.objectName();
    if (modalAnswers.empty()) {
        ++unexpected;
        return QDialog::Rejected;
    }
    const auto answer = std::move(modalAnswers.front());
    modalAnswers.pop_front();
    // The dialog is not shown here; the queued function does that if it wants to.
    return answer(dialog);
}

}  // namespace quenbrix::test
