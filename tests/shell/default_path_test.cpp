// The window on inputs that use nothing but plain UU members, recorded before base64 members and streams
// were added: after one batch of them the status list, the status bar, the gauge, the two time labels,
// every question and message and the files written must stay exactly as recorded
// (tests/data/default_path/window.txt).
#include <QLabel>
#include <QTest>

#include "golden.h"
#include "main_window/gauge.h"
#include "shell_fixture.h"

using namespace quenbrix;
using namespace quenbrix::test;

class DefaultPathTest : public QObject {
    Q_OBJECT
private slots:
    void TheWindowShowsAndWritesWhatWasRecorded();
};

void DefaultPathTest::TheWindowShowsAndWritesWhatWasRecorded() {
    ShellFixture f;
    QStringList queue;
    for (const char* input : {"plain.uue", "mail.eml", "markers.uue", "missing.uue"}) {
        const std::string source = std::string(QUENBRIX_TEST_DATA) + "default_path/" + input;
        if (Exists(source)) {
            WriteFile(f.dir / input, ReadFile(source));
        }
        queue << f.Path(input);
    }
    WriteFile(f.dir / "EXISTS.TXT", "an older file");
    f.dialogs.AnswerExisting(ExistingFileAnswer::Action::Skip);
    f.Create(queue);
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QVERIFY(f.dialogs.AllAnswersUsed());

    const Gauge* gauge = f.Find<Gauge>("GaugeProcess");
    QString record = "--- status list\n" + f.StatusLines().join('\n') + "\n--- status bar\n" +
                     f.StatusBarText() + "\n--- gauge\n" + gauge->Text() + " of " +
                     QString::number(gauge->MaxValue()) + "\n--- elapsed, remaining\n" +
                     f.Find<QLabel>("lb_elapsed")->text() + ", " + f.Find<QLabel>("lb_estimated")->text() +
                     "\n--- dialogs\n" + f.dialogs.asked.join('\n') + "\n--- files\n";
    std::string text = record.toStdString() +
                       DescribeFiles(f.dir.path(), {"plain.uue", "mail.eml", "markers.uue", "quenbrix.INI"});
    const std::string diff =
        CompareWithGolden("default_path/window.txt", ReplaceAll(Escaped(text), f.dir.path(), "DIR/"));
    QVERIFY2(diff.empty(), diff.c_str());
}

QTEST_MAIN(DefaultPathTest)
#include "default_path_test.moc"
