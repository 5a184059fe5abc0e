// How members are written: long names kept or made 8.3, and what is done with an output file that
// exists already. Chosen in the options dialog, kept in the settings file, followed by every run.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <map>

#include "ini_file.h"
#include "main_window/batch_results.h"
#include "shell_fixture.h"
#include "uu_fixtures.h"

using namespace quenbrix;
using namespace quenbrix::test;

// The files of a directory: name and contents.
using Files = std::map<std::string, std::string>;
// Test columns are stored and fetched by metatype, so the types of our own that serve as columns
// are declared here, outside any namespace as the macro needs.
Q_DECLARE_METATYPE(Files)
Q_DECLARE_METATYPE(quenbrix::ExistingFileChoice)
Q_DECLARE_METATYPE(quenbrix::ExistingFileAnswer::Action)

namespace {

// The options dialog's answer: `change` run on its controls as shown, then OK pressed.
std::function<int(QDialog&)> ChangeAndPressOk(std::function<void(QDialog&)> change) {
    // The change is moved into the returned function because it runs later, when the dialog is
    // opened and the queued answer is taken; a reference to the parameter would be dead by then.
    return [change = std::move(change)](QDialog& dialog) {
        // Shown with show() and not exec(), so no nested event loop starts and the change runs
        // straight away on visible controls.
        dialog.show();
        change(dialog);
        // click() calls the connected slots before it returns, so result() below already holds
        // what the OK button set.
        dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
        return dialog.result();
    };
}

// The three finders go by object name. findChild gives null for an unknown name and the callers
// use the pointer at once, so a control renamed in the dialog must be renamed here too.
QComboBox* ExistingFileCombo(QDialog& dialog) {
    return dialog.findChild<QComboBox*>(QStringLiteral("ExistingFileCombo"));
}

QCheckBox* KeepLongNamesBox(QDialog& dialog) {
    return dialog.findChild<QCheckBox*>(QStringLiteral("cb_KeepLongNames"));
}

QCheckBox* IncompleteYencBox(QDialog& dialog) {
    return dialog.findChild<QCheckBox*>(QStringLiteral("cb_IncompleteYenc"));
}

}  // namespace

// Qt Test calls each slot ending in _data first, then runs its partner once for every row, with a
// fresh fixture each time because the fixture is a local of the test.
class OutputChoicesTest : public QObject {
    Q_OBJECT
private slots:
    void TheRunFollowsTheChoices_data();
    void TheRunFollowsTheChoices();
    void TheQuestionAboutAnExistingFileTakesEachAnswer_data();
    void TheQuestionAboutAnExistingFileTakesEachAnswer();
    void AnAnswerForTheRestOfTheBatchIsGivenAgainWithoutTheQuestion_data();
    void AnAnswerForTheRestOfTheBatchIsGivenAgainWithoutTheQuestion();
    void TheChoicesTravelFromTheDialogThroughTheSettingsFile();
    void StoredChoicesAreWordsAndAnythingElseIsTheDefault_data();
    void StoredChoicesAreWordsAndAnythingElseIsTheDefault();
};

void OutputChoicesTest::TheRunFollowsTheChoices_data() {
    QTest::addColumn<bool>("keepLongNames");
    QTest::addColumn<ExistingFileChoice>("existing");
    QTest::addColumn<int>("questions");  // questions about the existing file asked (and answered Skip)
    QTest::addColumn<QString>("statusBar");
    QTest::addColumn<Files>("files");  // the directory afterwards, the input left out
    // What is left when the existing picture.zip wins. The base name longfilename is cut to eight
    // characters, longfile, while picture has seven and stays as it is.
    const Files kept = {{"longfile.txt", "long"}, {"picture.zip", "keep me"}};
    QTest::newRow("ask first: the save question") << false << ExistingFileChoice::AskFirst << 1
                                                  << "1 file written, 1 problem: see the status list" << kept;
    QTest::newRow("replace") << false << ExistingFileChoice::Replace << 0 << "2 files written"
                             << Files{{"longfile.txt", "long"}, {"picture.zip", "new"}};
    // In 8.3 mode the added number has to fit into the eight characters too: picture gives up its
    // last letter, and pictur plus ~1 makes exactly eight.
    QTest::newRow("rename") << false << ExistingFileChoice::Rename << 0 << "2 files written"
                            << Files{{"longfile.txt", "long"},
                                     {"picture.zip", "keep me"},
                                     {"pictur~1.zip", "new"}};
    // Files and status text are the same as when the question is answered with Skip; only the
    // count of questions tells the two rows apart. A skipped member counts as a problem.
    QTest::newRow("skip: no question")
        << false << ExistingFileChoice::Skip << 0 << "1 file written, 1 problem: see the status list" << kept;
    // With long names kept nothing is cut: longfilename.txt stays whole and ~1 is put after the
    // full picture, nine characters in all.
    QTest::newRow("long names, renamed")
        << true << ExistingFileChoice::Rename << 0 << "2 files written"
        << Files{{"longfilename.txt", "long"}, {"picture.zip", "keep me"}, {"picture~1.zip", "new"}};
}

// One input holds two members, of which only picture.zip meets an existing file, so each row shows
// the naming rule and the rule for existing files in a single run.
void OutputChoicesTest::TheRunFollowsTheChoices() {
    QFETCH(bool, keepLongNames);
    QFETCH(ExistingFileChoice, existing);
    QFETCH(int, questions);
    QFETCH(QString, statusBar);
    QFETCH(Files, files);
    ShellFixture f;
    WriteFile(f.dir / "picture.zip", "keep me");
    WriteFile(f.dir / "in.uue",
              EncodeMember("longfilename.txt", "long") + EncodeMember("picture.zip", "new"));
    // Exactly as many answers are queued as questions are expected. One question more is counted
    // as unexpected and one fewer leaves an answer over; AllAnswersUsed() fails in both cases.
    for (int i = 0; i < questions; ++i) {
        f.dialogs.AnswerExisting(ExistingFileAnswer::Action::Skip);
    }
    f.Create({f.Path("in.uue")});
    // This needs the program object that Create makes, and comes before the window is shown and
    // the run is waited for, so that the run finds the choices in place.
    f.program->Output() = {keepLongNames, existing};
    f.Show();
    // The wait keeps the event loop going until the queue is empty, which is the sign that the run
    // is over; the directory must not be read before that.
    QTRY_VERIFY(f.Queue().isEmpty());
    // The whole directory is gathered, not just the expected names, so a stray or temporary file
    // left by the run also fails the comparison.
    Files written;
    for (const std::string& name : ListDir(f.dir.path())) {
        if (name != "in.uue") {
            written[name] = ReadFile(f.dir / name);
        }
    }
    QCOMPARE(written, files);
    QCOMPARE(f.StatusBarText(), statusBar);
    QCOMPARE(f.dialogs.asked.size(), questions);
    QVERIFY(f.dialogs.AllAnswersUsed());
}

// The files of the fixture's directory but the inputs and the settings file.
Files Written(ShellFixture& f) {
    // A map sorts by name, so the comparison with a row does not depend on the order of the
    // directory listing.
    Files written;
    for (const std::string& name : ListDir(f.dir.path())) {
        if (!name.ends_with(".uue") && name != "quenbrix.INI") {
            written[name] = ReadFile(f.dir / name);
        }
    }
    return written;
}

void OutputChoicesTest::TheQuestionAboutAnExistingFileTakesEachAnswer_data() {
    using Action = ExistingFileAnswer::Action;
    QTest::addColumn<QList<Action>>("answers");    // to the question, in turn
    QTest::addColumn<QStringList>("saveAnswers");  // names in the save dialog; "" cancels
    QTest::addColumn<Files>("files");
    QTest::addColumn<int>("problems");
    // Both pic.gif and the first numbered name are taken, which makes the search for a free name
    // go on to pic~2.gif.
    const Files kept = {{"pic.gif", "old"}, {"pic~1.gif", "older"}};
    QTest::newRow("replace") << QList<Action>{Action::Replace} << QStringList{}
                             << Files{{"pic.gif", "new"}, {"pic~1.gif", "older"}} << 0;
    QTest::newRow("rename, to the free name offered")
        << QList<Action>{Action::Rename} << QStringList{}
        << Files{{"pic.gif", "old"}, {"pic~1.gif", "older"}, {"pic~2.gif", "new"}} << 0;
    QTest::newRow("skip") << QList<Action>{Action::Skip} << QStringList{} << kept << 1;
    QTest::newRow("save as") << QList<Action>{Action::SaveAs} << QStringList{"other.gif"}
                             << Files{{"pic.gif", "old"}, {"pic~1.gif", "older"}, {"other.gif", "new"}} << 0;
    // Cancelling the save dialog does not decide anything: the question comes back, and only the
    // Skip that follows ends it. That still makes one problem, not two.
    QTest::newRow("save as, cancelled: asked again")
        << QList<Action>{Action::SaveAs, Action::Skip} << QStringList{""} << kept << 1;
}

// One loop fills the answer queues and builds the expected record of questions side by side, so
// the two cannot drift apart when a row is added.
void OutputChoicesTest::TheQuestionAboutAnExistingFileTakesEachAnswer() {
    using Action = ExistingFileAnswer::Action;
    QFETCH(QList<Action>, answers);
    QFETCH(QStringList, saveAnswers);
    QFETCH(Files, files);
    QFETCH(int, problems);
    ShellFixture f;
    WriteFile(f.dir / "pic.gif", "old");
    WriteFile(f.dir / "pic~1.gif", "older");
    const QString input = f.WriteInput("in.uue", "pic.gif", "new");
    QStringList expected;
    // The text is the same each time the question is asked, because a cancelled save dialog
    // changes nothing on disk and pic~2.gif stays the free name.
    const QString question = "exists: Quenbrix | pic.gif exists. | In " + f.Path("") + " | pic~2.gif";
    for (const Action action : answers) {
        f.dialogs.AnswerExisting(action);
        expected << question;
        if (action == Action::SaveAs) {
            // A row needs one save answer for each SaveAs action, in the same order, since
            // takeFirst() must not be called on an empty list.
            const QString name = saveAnswers.takeFirst();
            f.dialogs.AnswerSave(name.isEmpty() ? std::nullopt
                                                : std::optional<QString>(f.Path(name.toStdString())));
            // The save dialog proposes the member's own name although it is taken, not the free
            // name that the question offers for renaming.
            expected << "save: File Exists, select name to save file as: |  | *.gif|All Files | *.* | " +
                            f.Path("pic.gif");
        }
    }
    f.Create({input});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    // The full record is compared in order, so an extra message or error box fails the test as
    // much as a wrong question.
    QCOMPARE(f.dialogs.asked, expected);
    QCOMPARE(Written(f), files);
    // The input has a single member, so the result is either one file written or one problem,
    // never both.
    QCOMPARE(f.StatusBarText(), ResultsSummary(problems == 0 ? 1 : 0, problems));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void OutputChoicesTest::AnAnswerForTheRestOfTheBatchIsGivenAgainWithoutTheQuestion_data() {
    using Action = ExistingFileAnswer::Action;
    QTest::addColumn<Action>("action");
    QTest::addColumn<Files>("files");
    QTest::newRow("replace") << Action::Replace
                             << Files{{"a.bin", "new a"}, {"b.bin", "new b"}, {"c.bin", "new c"}};
    QTest::newRow("rename") << Action::Rename
                            << Files{{"a.bin", "old a"},   {"a~1.bin", "new a"}, {"b.bin", "old b"},
                                     {"b~1.bin", "new b"}, {"c.bin", "old c"},   {"c~1.bin", "new c"}};
    QTest::newRow("skip") << Action::Skip
                          << Files{{"a.bin", "old a"}, {"b.bin", "old b"}, {"c.bin", "old c"}};
    // The save dialog comes at once for the others; cancelling it skips.
    QTest::newRow("save as") << Action::SaveAs
                             << Files{{"a.bin", "old a"},
                                      {"a2.bin", "new a"},
                                      {"b.bin", "old b"},
                                      {"b2.bin", "new b"},
                                      {"c.bin", "old c"}};
}

// Three members in two inputs each meet an existing file, but a single answer is queued for them,
// marked as holding for the rest of the batch.
void OutputChoicesTest::AnAnswerForTheRestOfTheBatchIsGivenAgainWithoutTheQuestion() {
    using Action = ExistingFileAnswer::Action;
    QFETCH(Action, action);
    QFETCH(Files, files);
    ShellFixture f;
    // Two members in the first input, one in the second: the answer holds across inputs.
    QStringList queue;
    for (const char* name : {"a", "b", "c"}) {
        WriteFile(f.dir / (std::string(name) + ".bin"), std::string("old ") + name);
    }
    WriteFile(f.dir / "one.uue", EncodeMember("a.bin", "new a") + EncodeMember("b.bin", "new b"));
    WriteFile(f.dir / "two.uue", EncodeMember("c.bin", "new c"));
    f.dialogs.AnswerExisting(action, true);
    // The answer kept for the batch is the action, not a name, so the save dialog still comes for
    // each of the three members. The third is cancelled and c.bin keeps its old contents; unlike
    // with an answer for one file, the question does not come back.
    if (action == Action::SaveAs) {
        f.dialogs.AnswerSave(f.Path("a2.bin"));
        f.dialogs.AnswerSave(f.Path("b2.bin"));
        f.dialogs.AnswerSave(std::nullopt);
    }
    f.Create({f.Path("one.uue"), f.Path("two.uue")});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    // The prefixes are those ScriptedDialogs puts before each kind of question, so the two kinds
    // can be counted apart.
    QCOMPARE(f.dialogs.asked.filter(QRegularExpression("^exists: ")).size(), 1);
    QCOMPARE(f.dialogs.asked.filter(QRegularExpression("^save: ")).size(), action == Action::SaveAs ? 3 : 0);
    QCOMPARE(Written(f), files);
    QVERIFY(f.dialogs.AllAnswersUsed());

    // The next batch asks again.
    WriteFile(f.dir / "three.uue", EncodeMember("a.bin", "newer a"));
    // Both answers are queued before the action is triggered, because the open dialog and the
    // question each take theirs as they come.
    f.dialogs.AnswerExisting(Action::Skip);
    f.dialogs.AnswerOpen({f.Path("three.uue")});
    f.Find<QAction>("OpenItem")->trigger();
    // The record is not cleared between batches: one question is from the first batch and one from
    // this. It is checked with no wait, so the question has to come before trigger() returns.
    QCOMPARE(f.dialogs.asked.filter(QRegularExpression("^exists: ")).size(), 2);
    QVERIFY(f.dialogs.AllAnswersUsed());
}

// Follows the choices round the full circle: dialog, running program, settings file, a second
// program, and the dialog again.
void OutputChoicesTest::TheChoicesTravelFromTheDialogThroughTheSettingsFile() {
    ShellFixture f;
    f.Create();
    f.Show();
    // A check that fails in here leaves only this inner function. OK is still pressed and the test
    // goes on, though it is already marked as failed.
    f.dialogs.modalAnswers.push_back(ChangeAndPressOk([](QDialog& dialog) {
        // As the program shows them first: the defaults.
        QVERIFY(!KeepLongNamesBox(dialog)->isChecked());
        QVERIFY(!IncompleteYencBox(dialog)->isChecked());
        QCOMPARE(ExistingFileCombo(dialog)->currentText(), QStringLiteral("Ask first"));
        KeepLongNamesBox(dialog)->click();
        IncompleteYencBox(dialog)->click();
        // findText() gives -1 for a text that is not in the list, which would leave the box with
        // no selection, so the word must match the dialog's.
        ExistingFileCombo(dialog)->setCurrentIndex(ExistingFileCombo(dialog)->findText("Rename"));
    }));
    f.Find<QAction>("PReferences1")->trigger();
    QVERIFY(f.program->Output().KeepLongNames);
    QCOMPARE(f.program->Output().ExistingFiles, ExistingFileChoice::Rename);
    QVERIFY(f.Form().close());
    // The file is read by an object of its own, so the checks see what is on disk and not what the
    // program remembers. The default "?" tells a missing key from a stored value.
    const TIniFile ini(f.iniFileName, DefaultIniFileSystem());
    QCOMPARE(ini.ReadString("Config", "KeepLongNames", "?"), std::string("1"));
    QCOMPARE(ini.ReadString("Config", "ExistingFiles", "?"), std::string("Rename"));
    QCOMPARE(ini.ReadString("Config", "IncompleteYenc", "?"), std::string("1"));

    // The next start reads them back, and the dialog shows them.
    f.program.reset();
    // The first program is gone and the fixture still names the same settings file, so the choices
    // found now can only have come from that file.
    f.Create();
    QVERIFY(f.program->Output().KeepLongNames);
    QVERIFY(f.program->Output().IncompleteYenc);
    QCOMPARE(f.program->Output().ExistingFiles, ExistingFileChoice::Rename);
    // This function returns an int, so QVERIFY, which returns without a value, cannot stand inside
    // it. The outcome is carried out in a flag and checked after the trigger.
    bool shownAsStored = false;
    f.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        dialog.show();
        shownAsStored = KeepLongNamesBox(dialog)->isChecked() && IncompleteYencBox(dialog)->isChecked() &&
                        ExistingFileCombo(dialog)->currentText() == QStringLiteral("Rename");
        dialog.reject();
        return dialog.result();
    });
    f.Find<QAction>("PReferences1")->trigger();
    QVERIFY(shownAsStored);
    // Nothing but the two option dialogs was asked, so the close and both starts were silent. The
    // extra brackets keep the comma of the list from splitting the macro's arguments.
    QCOMPARE(f.dialogs.asked, (QStringList{"modal: DlgOptions", "modal: DlgOptions"}));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void OutputChoicesTest::StoredChoicesAreWordsAndAnythingElseIsTheDefault_data() {
    QTest::addColumn<QString>("lines");  // of the [Config] section
    QTest::addColumn<bool>("keepLongNames");
    QTest::addColumn<ExistingFileChoice>("existing");
    QTest::newRow("an older file without the keys") << "StartDir=/srv/\n"
                                                    << false << ExistingFileChoice::AskFirst;
    QTest::newRow("on, replace") << "KeepLongNames=1\nExistingFiles=Replace\n"
                                 << true << ExistingFileChoice::Replace;
    QTest::newRow("off, in any case") << "KeepLongNames=0\nExistingFiles=rename\n"
                                      << false << ExistingFileChoice::Rename;
    QTest::newRow("upper case") << "KeepLongNames=1\nExistingFiles=SKIP\n"
                                << true << ExistingFileChoice::Skip;
    // A value that is not understood gives the default and not an error: "yes" does not switch
    // long names on, and an unknown word means asking first.
    QTest::newRow("neither a switch nor a choice") << "KeepLongNames=yes\nExistingFiles=Sometimes\n"
                                                   << false << ExistingFileChoice::AskFirst;
    QTest::newRow("empty") << "KeepLongNames=\nExistingFiles=\n" << false << ExistingFileChoice::AskFirst;
}

void OutputChoicesTest::StoredChoicesAreWordsAndAnythingElseIsTheDefault() {
    QFETCH(QString, lines);
    QFETCH(bool, keepLongNames);
    QFETCH(ExistingFileChoice, existing);
    ShellFixture f;
    // Written before Create, since the choices are checked right after it without showing the
    // window or running anything.
    WriteFile(f.iniFileName, "[Config]\n" + lines.toStdString());
    f.Create();
    QCOMPARE(f.program->Output().KeepLongNames, keepLongNames);
    QCOMPARE(f.program->Output().ExistingFiles, existing);
}

// Makes the application object that widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(OutputChoicesTest)
#include "output_choices_test.moc"
