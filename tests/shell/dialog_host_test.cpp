// The real dialogs behind DialogHost: what each box and file dialog looks like when it comes up.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/widget_dialog_host.h"
#include "main_window/uue_app_form.h"

using namespace quenbrix;

namespace {

// Runs `check` on the modal dialog that the next call brings up, then closes that dialog.
void WhenModalComesUp(std::function<void(QWidget*)> check) {
    // The zero timer fires only once an event loop runs, and that is the loop the modal dialog
    // starts. So this must be called before the blocking call. `check` is moved into the lambda
    // because this function returns long before the timer fires.
    QTimer::singleShot(0, [check = std::move(check)] {
        QWidget* modal = QApplication::activeModalWidget();
        // A failed QVERIFY returns from the lambda it stands in, not from the test function. A
        // failure inside `check` therefore still reaches the reject() below, and the blocking call
        // still returns.
        QVERIFY(modal != nullptr);
        check(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    });
}

}  // namespace

// The dialogs block until they are closed, so each dialog test first arms a timer, then makes the
// call, and looks at the answer afterwards. The checks run inside the dialog's own event loop.
class DialogHostTest : public QObject {
    Q_OBJECT
private slots:
    void FilterPairsBecomeQtNameFilters_data();
    void FilterPairsBecomeQtNameFilters();
    void MessageBoxHasOneOkButtonNoIconAndTheCaption();
    void ErrorBoxHasTheErrorIcon();
    void SaveDialogHasTheTitleProposalAndNoOverwritePrompt();
    void OpenDialogTakesSeveralExistingFiles();
    void TheExistingFileQuestionGivesTheButtonPressedAndTheRestOfTheBatch_data();
    void TheExistingFileQuestionGivesTheButtonPressedAndTheRestOfTheBatch();
};

// A filter is a chain of label|pattern pairs, with blanks around the parts dropped. " | *.ZIP|All
// Files | *.*" holds an empty label with *.ZIP, which leaves the bare pattern, and then "All
// Files" with *.*, which becomes "All Files (*.*)".
void DialogHostTest::FilterPairsBecomeQtNameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("save filter of an existing .ZIP")
        << " | *.ZIP|All Files | *.*" << QStringList{"*.ZIP", "All Files (*.*)"};
    QTest::newRow("extensionless name") << " | *|All Files | *.*" << QStringList{"*", "All Files (*.*)"};
    // A label that already names its pattern in parentheses is taken as it is, so the pattern does
    // not appear twice.
    QTest::newRow("label naming its pattern")
        << "UUE files (*.uue)|*.uue" << QStringList{"UUE files (*.uue)"};
    // This row spells out the whole of kOpenFilter as Qt gets it, so a pattern added to the
    // constant has to be added here too.
    QTest::newRow("the open dialog's filter")
        << QString::fromUtf8(kOpenFilter)
        << QStringList{"UUE files (*.uue *.uu *.b64)",
                       "Mail and news files (*.eml *.txt *.mbox *.mbx *.msg *.nws)",
                       "yEnc and XX files (*.yenc *.ync *.xxe)", "All files (*)"};
    // Three parts make one pair and a label without a pattern; the last part is dropped rather
    // than turned into a filter that matches nothing.
    QTest::newRow("dangling label") << "Text | *.txt|Orphan" << QStringList{"Text (*.txt)"};
}

void DialogHostTest::FilterPairsBecomeQtNameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter), expected);
}

void DialogHostTest::MessageBoxHasOneOkButtonNoIconAndTheCaption() {
    // Set as the last step of the callback, so it stays false both when no dialog came up and when
    // a check in the callback failed.
    bool checked = false;
    WhenModalComesUp([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), QStringLiteral("quenbrix"));
        QCOMPARE(box->text(), QStringLiteral("File: <b>x</b> not Found."));
        // With Qt's automatic format, the tags in this text could be taken as markup and vanish;
        // plain text shows a file name's characters as they are.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->standardButton(box->buttons().constFirst()), QMessageBox::Ok);
        QVERIFY(box->parentWidget() == nullptr);
        checked = true;
    });
    WidgetDialogHost().ShowMessage(QStringLiteral("quenbrix"), QStringLiteral("File: <b>x</b> not Found."));
    QVERIFY(checked);
}

void DialogHostTest::ErrorBoxHasTheErrorIcon() {
    bool checked = false;
    WhenModalComesUp([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->buttons().size(), 1);
        checked = true;
    });
    WidgetDialogHost().ShowError(QStringLiteral("Title"), QStringLiteral("Unable to write to /x."));
    QVERIFY(checked);
}

void DialogHostTest::SaveDialogHasTheTitleProposalAndNoOverwritePrompt() {
    bool checked = false;
    const QString dir = QDir::tempPath();
    WhenModalComesUp([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("File Exists, select name to save file as:"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The title already says that the file exists, so with this option Qt does not ask a
        // second time when the user picks a name that is taken.
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog->nameFilters(), (QStringList{"*.ZIP", "All Files (*.*)"}));
        // The dialog opens in the directory part of the proposed path, here the temporary
        // directory out of dir + "/PICTURE.ZIP".
        QCOMPARE(dialog->directory().absolutePath(), dir);
        checked = true;
    });
    const auto answer =
        WidgetDialogHost().AskSaveName(QStringLiteral("File Exists, select name to save file as:"),
                                       QStringLiteral(" | *.ZIP|All Files | *.*"), dir + "/PICTURE.ZIP");
    QVERIFY(checked);
    // The helper rejected the dialog, and a cancelled save is an empty optional, not an empty
    // name.
    QVERIFY(!answer.has_value());
}

void DialogHostTest::OpenDialogTakesSeveralExistingFiles() {
    bool checked = false;
    const QString dir = QDir::tempPath();
    WhenModalComesUp([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(dialog->nameFilters(), QStringList{"UUE files (*.uue)"});
        QCOMPARE(dialog->directory().absolutePath(), dir);
        checked = true;
    });
    const QList<QUrl> answer =
        WidgetDialogHost().AskOpenFiles(dir, QStringLiteral("UUE files (*.uue)|*.uue"));
    QVERIFY(checked);
    // Cancelling gives an empty list here, where the save dialog gives an empty optional.
    QVERIFY(answer.isEmpty());
}

// Lets the test table carry the enum in its columns. The macro specialises a Qt template, so it
// stands at global scope with the full name, ahead of the first use in addColumn.
Q_DECLARE_METATYPE(quenbrix::ExistingFileAnswer::Action)

void DialogHostTest::TheExistingFileQuestionGivesTheButtonPressedAndTheRestOfTheBatch_data() {
    using Action = ExistingFileAnswer::Action;
    // Compared with the button's text() as it stands, so the "&" of the shortcut belongs to it.
    QTest::addColumn<QString>("press");  // a button's text, or "Escape"
    QTest::addColumn<bool>("tick");      // "Do the same for the rest of this batch"
    QTest::addColumn<Action>("action");
    QTest::newRow("Replace") << "&Replace" << false << Action::Replace;
    QTest::newRow("Rename, for the rest") << "Re&name (pic~1.gif)" << true << Action::Rename;
    QTest::newRow("Skip") << "&Skip" << false << Action::Skip;
    QTest::newRow("Save as...") << "Save &as..." << false << Action::SaveAs;
    // The tick counts even when the box is left with Escape: the reply is Skip with forTheRest
    // set.
    QTest::newRow("Escape skips") << "Escape" << true << Action::Skip;
}

// Arms its own timer instead of using WhenModalComesUp, which would reject the box after the
// checks; here the button or key under test has to be what closes it.
void DialogHostTest::TheExistingFileQuestionGivesTheButtonPressedAndTheRestOfTheBatch() {
    QFETCH(QString, press);
    QFETCH(bool, tick);
    QFETCH(ExistingFileAnswer::Action, action);
    bool checked = false;
    QWidget window;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QCOMPARE(box->parentWidget(), &window);
        QCOMPARE(box->windowTitle(), QStringLiteral("Quenbrix"));
        QCOMPARE(box->text(), QStringLiteral("pic.gif exists."));
        QCOMPARE(box->informativeText(), QStringLiteral("In /srv/news/"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        QStringList texts;
        for (const QAbstractButton* button : box->buttons()) {
            texts << button->text();
        }
        // The order of buttons in a message box follows the platform's layout, so the texts are
        // compared sorted. "&" sorts before letters, which puts "&Replace" and "&Skip" first.
        texts.sort();
        QCOMPARE(texts, (QStringList{"&Replace", "&Skip", "Re&name (pic~1.gif)", "Save &as..."}));
        // Enter renames, which loses nothing.
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Re&name (pic~1.gif)"));
        QCOMPARE(box->checkBox()->text(), QStringLiteral("&Do the same for the rest of this batch"));
        QVERIFY(!box->checkBox()->isChecked());
        // Has to come before the press, which ends the dialog and settles the reply.
        box->checkBox()->setChecked(tick);
        checked = true;
        if (press == "Escape") {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Clicking closes the box, but its exec() cannot return until this callback does, so the
        // loop may go on over the remaining buttons. A `press` that matches no button would leave
        // the box open and the test waiting.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == press) {
                button->click();
            }
        }
    });
    // Blocks until the timer's callback has pressed something, which is why that callback can
    // capture the locals by reference. The fourth argument is the name that appears in the Rename
    // button.
    const ExistingFileReply reply = WidgetDialogHost().AskExistingFile(
        QStringLiteral("Quenbrix"), QStringLiteral("pic.gif exists."), QStringLiteral("In /srv/news/"),
        QStringLiteral("pic~1.gif"), &window);
    QVERIFY(checked);
    QCOMPARE(reply.action, action);
    QCOMPARE(reply.forTheRest, tick);
}

QTEST_MAIN(DialogHostTest)
#include "dialog_host_test.moc"
