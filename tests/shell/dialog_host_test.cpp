// The real dialogs behind DialogHost: what each box and file dialog looks like when it comes up.
#include <QApplication>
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
    QTimer::singleShot(0, [check = std::move(check)] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal != nullptr);
        check(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    });
}

}  // namespace

class DialogHostTest : public QObject {
    Q_OBJECT
private slots:
    void FilterPairsBecomeQtNameFilters_data();
    void FilterPairsBecomeQtNameFilters();
    void MessageBoxHasOneOkButtonNoIconAndTheCaption();
    void ErrorBoxHasTheErrorIcon();
    void SaveDialogHasTheTitleProposalAndNoOverwritePrompt();
    void OpenDialogTakesSeveralExistingFiles();
};

void DialogHostTest::FilterPairsBecomeQtNameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("save filter of an existing .ZIP")
        << " | *.ZIP|All Files | *.*" << QStringList{"*.ZIP", "All Files (*.*)"};
    QTest::newRow("extensionless name") << " | *|All Files | *.*" << QStringList{"*", "All Files (*.*)"};
    QTest::newRow("label naming its pattern")
        << "UUE files (*.uue)|*.uue" << QStringList{"UUE files (*.uue)"};
    QTest::newRow("the open dialog's filter")
        << QString::fromUtf8(kOpenFilter)
        << QStringList{"UUE files (*.uue)", "Mail and news files (*.eml *.txt *.mbox *.msg *.nws)",
                       "All files (*)"};
    QTest::newRow("dangling label") << "Text | *.txt|Orphan" << QStringList{"Text (*.txt)"};
}

void DialogHostTest::FilterPairsBecomeQtNameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter), expected);
}

void DialogHostTest::MessageBoxHasOneOkButtonNoIconAndTheCaption() {
    bool checked = false;
    WhenModalComesUp([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), QStringLiteral("quenbrix"));
        QCOMPARE(box->text(), QStringLiteral("File: <b>x</b> not Found."));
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
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog->nameFilters(), (QStringList{"*.ZIP", "All Files (*.*)"}));
        QCOMPARE(dialog->directory().absolutePath(), dir);
        checked = true;
    });
    const auto answer =
        WidgetDialogHost().AskSaveName(QStringLiteral("File Exists, select name to save file as:"),
                                       QStringLiteral(" | *.ZIP|All Files | *.*"), dir + "/PICTURE.ZIP");
    QVERIFY(checked);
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
    QVERIFY(answer.isEmpty());
}

QTEST_MAIN(DialogHostTest)
#include "dialog_host_test.moc"
