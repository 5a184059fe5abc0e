// What a batch tells its user: every message and notice as a marked line in its input's block of the
// status list, the status bar's summary when the batch is done, and the results view with the files
// each input wrote and a way to open them.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cerrno>

#include "dialogs/results_view.h"
#include "io/file_buffer.h"
#include "run/uu_decode.h"
#include "shell_fixture.h"
#include "uu_fixtures.h"

using namespace quenbrix;
using namespace quenbrix::test;

Q_DECLARE_METATYPE(quenbrix::ExistingFileChoice)

namespace {

// The items of the results view's tree: each input, then its children indented by two spaces, each
// row as its columns joined by " | ".
QStringList TreeRows(ResultsView& view) {
    QStringList rows;
    const QTreeWidget* tree = view.findChild<QTreeWidget*>(QStringLiteral("ResultsTree"));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* input = tree->topLevelItem(i);
        rows << input->text(0);
        for (int j = 0; j < input->childCount(); ++j) {
            const QTreeWidgetItem* child = input->child(j);
            rows << "  " + child->text(0) + (child->text(1).isEmpty() ? QString() : " | " + child->text(1));
        }
    }
    return rows;
}

QTreeWidgetItem* RowNamed(ResultsView& view, const QString& text) {
    const QList<QTreeWidgetItem*> found = view.findChild<QTreeWidget*>(QStringLiteral("ResultsTree"))
                                              ->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

}  // namespace

class BatchResultsTest : public QObject {
    Q_OBJECT
private slots:
    void EveryProblemIsAMarkedLineOfItsInputsBlockAndCountsInTheSummary_data();
    void EveryProblemIsAMarkedLineOfItsInputsBlockAndCountsInTheSummary();
    void TheResultsViewListsWhatEachInputWroteUnderItsFullPathAndOpensIt();
    void TheSummaryCountsFilesAndProblems_data();
    void TheSummaryCountsFilesAndProblems();
};

void BatchResultsTest::EveryProblemIsAMarkedLineOfItsInputsBlockAndCountsInTheSummary_data() {
    QTest::addColumn<QString>("input");  // what the troubled input holds
    QTest::addColumn<ExistingFileChoice>("existing");
    QTest::addColumn<bool>("outputDirMissing");  // DeCodeToDir names a directory that is not there
    QTest::addColumn<QString>("problem");        // DIR/ stands for the fixture's directory
    QTest::addColumn<bool>("boxShown");          // a message, which keeps its box too
    QTest::addColumn<int>("written");            // by the troubled input
    QTest::newRow("no member found") << "Subject: prose\n\nNothing attached.\n"
                                     << ExistingFileChoice::AskFirst << false
                                     << "No member found in DIR/troubled.uue." << false << 0;
    QTest::newRow("no end line") << QString::fromStdString(EncodeMemberWithoutEnd("cut.bin", "data"))
                                 << ExistingFileChoice::AskFirst << false
                                 << "Member cut.bin has no end line; it may be incomplete." << false << 1;
    QTest::newRow("an existing file kept")
        << QString::fromStdString(EncodeMember("taken.bin", "new")) << ExistingFileChoice::Skip << false
        << QString::fromStdString(KeptEntryMessage("DIR/taken.bin")) << false << 0;
    QTest::newRow("a failed write") << QString::fromStdString(EncodeMember("out.bin", "data"))
                                    << ExistingFileChoice::AskFirst << true
                                    << QString::fromStdString(
                                           PreparingFailedMessage("DIR/nowhere/out.bin", false, ENOENT))
                                    << true << 0;
}

void BatchResultsTest::EveryProblemIsAMarkedLineOfItsInputsBlockAndCountsInTheSummary() {
    QFETCH(QString, input);
    QFETCH(ExistingFileChoice, existing);
    QFETCH(bool, outputDirMissing);
    QFETCH(QString, problem);
    QFETCH(bool, boxShown);
    QFETCH(int, written);
    ShellFixture f;
    const QString dir = f.Path("");
    problem.replace(QStringLiteral("DIR/"), dir);
    WriteFile(f.dir / "taken.bin", "old");
    WriteFile(f.dir / "troubled.uue", input.toStdString());
    // A clean input on each side, so that the problem's line has to find its own block.
    const QStringList queue = {f.WriteInput("before.uue", "before.bin", "b"), f.Path("troubled.uue"),
                               f.WriteInput("after.uue", "after.bin", "a")};
    f.Create(queue);
    f.program->Output().ExistingFiles = existing;
    if (outputDirMissing) {
        f.program->Settings().DeCodeToDir = f.dir / "nowhere/";
    }
    QLabel* link = f.Find<QLabel>("ResultsLink");
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());

    const QStringList lines = f.StatusLines();
    const qsizetype start = lines.indexOf("Input: " + f.Path("troubled.uue"));
    const qsizetype end = lines.indexOf("Input: " + f.Path("after.uue"));
    QVERIFY(start > 0);
    QCOMPARE(lines.mid(start + 1, end - start - 1).count(problem), 1);
    QCOMPARE(lines.count(problem), 1);
    // Marked, unlike the statistics around it; the line naming the input stands out too.
    const QListWidget* list = f.Find<QListWidget>("lb_Status");
    const qsizetype at = lines.indexOf(problem, start);
    QVERIFY(!list->item(static_cast<int>(at))->icon().isNull());
    QVERIFY(list->item(static_cast<int>(at) - 1)->icon().isNull());
    QVERIFY(list->item(static_cast<int>(start))->font().bold());
    QVERIFY(!list->item(static_cast<int>(start) + 1)->font().bold());

    QCOMPARE(f.dialogs.asked.count("message: batch_results_test | " + problem), boxShown ? 1 : 0);
    // A missing output directory fails the clean inputs too.
    const int files = outputDirMissing ? 0 : written + 2;
    const int problems = outputDirMissing ? 3 : 1;
    QCOMPARE(f.StatusBarText(), ResultsSummary(files, problems));
    QVERIFY(link->isVisible());
}

void BatchResultsTest::TheResultsViewListsWhatEachInputWroteUnderItsFullPathAndOpensIt() {
    ShellFixture f;
    WriteFile(f.dir / "two.uue",
              EncodeMember("pic.gif", RandomBytes(1500, 1)) + EncodeMemberWithoutEnd("notes.txt", "a note"));
    WriteFile(f.dir / "none.uue", "nothing here\n");
    // Queued by names relative to the current directory: the view shows where the files really are.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(f.Path("")));
    bool linkShownDuringTheBatch = true;
    f.dialogs.existingAnswers.push_back([&] {
        linkShownDuringTheBatch = f.Find<QLabel>("ResultsLink")->isVisible();
        return ExistingFileReply{};
    });
    WriteFile(f.dir / "b.bin", "old");
    f.Create({QStringLiteral("two.uue"), QStringLiteral("none.uue"), f.WriteInput("b.uue", "b.bin", "x")});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QDir::setCurrent(before);
    QVERIFY(!linkShownDuringTheBatch);

    // Ctrl+R brings the view up, beside the window.
    ResultsView& view = f.Form().Results();
    QVERIFY(!view.isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&f.Form()));
    QTest::keyClick(&f.Form(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(view.isVisible());
    QCOMPARE(TreeRows(view), (QStringList{
                                 "two.uue",
                                 "  " + f.Path("pic.gif") + " | 1,500 bytes",
                                 "  " + f.Path("notes.txt") + " | 6 bytes",
                                 "  Member notes.txt has no end line; it may be incomplete.",
                                 "none.uue",
                                 "  No file written",
                                 "  No member found in none.uue.",
                                 f.Path("b.uue"),
                                 "  No file written",
                                 "  " + QString::fromStdString(KeptEntryMessage(f.dir / "b.bin")),
                             }));
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("SummaryLabel"))->text(), ResultsSummary(2, 3));
    // The first file written is chosen, ready to be opened.
    QCOMPARE(view.ChosenFile(), f.dir / "pic.gif");

    // Open File and Open Folder act on a file only, through the desktop.
    auto* openFile = view.findChild<QPushButton*>(QStringLiteral("OpenFileBtn"));
    auto* openFolder = view.findChild<QPushButton*>(QStringLiteral("OpenFolderBtn"));
    auto* tree = view.findChild<QTreeWidget*>(QStringLiteral("ResultsTree"));
    tree->setCurrentItem(RowNamed(view, QStringLiteral("two.uue")));
    QVERIFY(!openFile->isEnabled());
    QVERIFY(!openFolder->isEnabled());
    tree->setCurrentItem(RowNamed(view, f.Path("notes.txt")));
    QVERIFY(openFile->isEnabled());
    openFile->click();
    openFolder->click();
    QCOMPARE(f.desktop.opened,
             (QList<QUrl>{QUrl::fromLocalFile(f.Path("notes.txt")), QUrl::fromLocalFile(f.Path(""))}));
    // A desktop that cannot open it: the view says so.
    f.desktop.fails = true;
    openFile->click();
    const QLabel* failure = view.findChild<QLabel*>(QStringLiteral("FailureLabel"));
    QVERIFY(failure->isVisible());
    QCOMPARE(failure->text(), "The desktop could not open " + f.Path("notes.txt") + ".");

    // Closed, it comes back from the status bar's link as well.
    view.activateWindow();
    QTRY_VERIFY(view.isActiveWindow());
    QTest::keyClick(tree, Qt::Key_Escape);
    QVERIFY(!view.isVisible());
    QLabel* link = f.Find<QLabel>("ResultsLink");
    QVERIFY(link->isVisible());
    emit link->linkActivated(QStringLiteral("results"));
    QVERIFY(view.isVisible());
    QVERIFY(!failure->isVisible());
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void BatchResultsTest::TheSummaryCountsFilesAndProblems_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("problems");
    QTest::addColumn<QString>("summary");
    QTest::newRow("none") << 0 << 0 << "No file written";
    QTest::newRow("one") << 1 << 0 << "1 file written";
    QTest::newRow("several, one problem") << 3 << 1 << "3 files written, 1 problem: see the status list";
    QTest::newRow("only problems") << 0 << 2 << "No file written, 2 problems: see the status list";
}

void BatchResultsTest::TheSummaryCountsFilesAndProblems() {
    QFETCH(int, files);
    QFETCH(int, problems);
    QFETCH(QString, summary);
    QCOMPARE(ResultsSummary(files, problems), summary);
}

QTEST_MAIN(BatchResultsTest)
#include "batch_results_test.moc"
