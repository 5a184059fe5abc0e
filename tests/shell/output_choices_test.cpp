// How members are written: long names kept or made 8.3, and what is done with an output file that
// exists already. Chosen in the options dialog, kept in the settings file, followed by every run.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>

#include "ini_file.h"
#include "shell_fixture.h"
#include "uu_fixtures.h"

using namespace quenbrix;
using namespace quenbrix::test;

// The files of a directory: name and contents.
using Files = std::map<std::string, std::string>;
Q_DECLARE_METATYPE(Files)
Q_DECLARE_METATYPE(quenbrix::ExistingFileChoice)

namespace {

// The options dialog's answer: `change` run on its controls as shown, then OK pressed.
std::function<int(QDialog&)> ChangeAndPressOk(std::function<void(QDialog&)> change) {
    return [change = std::move(change)](QDialog& dialog) {
        dialog.show();
        change(dialog);
        dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
        return dialog.result();
    };
}

QComboBox* ExistingFileCombo(QDialog& dialog) {
    return dialog.findChild<QComboBox*>(QStringLiteral("ExistingFileCombo"));
}

QCheckBox* KeepLongNamesBox(QDialog& dialog) {
    return dialog.findChild<QCheckBox*>(QStringLiteral("cb_KeepLongNames"));
}

}  // namespace

class OutputChoicesTest : public QObject {
    Q_OBJECT
private slots:
    void TheRunFollowsTheChoices_data();
    void TheRunFollowsTheChoices();
    void TheChoicesTravelFromTheDialogThroughTheSettingsFile();
    void StoredChoicesAreWordsAndAnythingElseIsTheDefault_data();
    void StoredChoicesAreWordsAndAnythingElseIsTheDefault();
};

void OutputChoicesTest::TheRunFollowsTheChoices_data() {
    QTest::addColumn<bool>("keepLongNames");
    QTest::addColumn<ExistingFileChoice>("existing");
    QTest::addColumn<int>("questions");  // save questions asked (and cancelled)
    QTest::addColumn<QString>("statusBar");
    QTest::addColumn<Files>("files");  // the directory afterwards, the input left out
    const Files kept = {{"longfile.txt", "long"}, {"picture.zip", "keep me"}};
    QTest::newRow("ask first: the save question")
        << false << ExistingFileChoice::AskFirst << 1 << "Skipping: picture.zip" << kept;
    QTest::newRow("replace") << false << ExistingFileChoice::Replace << 0 << "Decoding: picture.zip"
                             << Files{{"longfile.txt", "long"}, {"picture.zip", "new"}};
    QTest::newRow("rename") << false << ExistingFileChoice::Rename << 0 << "Decoding: pictur~1.zip"
                            << Files{{"longfile.txt", "long"},
                                     {"picture.zip", "keep me"},
                                     {"pictur~1.zip", "new"}};
    QTest::newRow("skip: no question")
        << false << ExistingFileChoice::Skip << 0 << "Skipping: picture.zip" << kept;
    QTest::newRow("long names, renamed")
        << true << ExistingFileChoice::Rename << 0 << "Decoding: picture~1.zip"
        << Files{{"longfilename.txt", "long"}, {"picture.zip", "keep me"}, {"picture~1.zip", "new"}};
}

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
    for (int i = 0; i < questions; ++i) {
        f.dialogs.saveAnswers.push_back([]() -> std::optional<QString> { return {}; });  // Cancel
    }
    f.Create({f.Path("in.uue")});
    f.program->Output() = {keepLongNames, existing};
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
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

void OutputChoicesTest::TheChoicesTravelFromTheDialogThroughTheSettingsFile() {
    ShellFixture f;
    f.Create();
    f.Show();
    f.dialogs.modalAnswers.push_back(ChangeAndPressOk([](QDialog& dialog) {
        // As the program shows them first: the defaults.
        QVERIFY(!KeepLongNamesBox(dialog)->isChecked());
        QCOMPARE(ExistingFileCombo(dialog)->currentText(), QStringLiteral("Ask first"));
        KeepLongNamesBox(dialog)->click();
        ExistingFileCombo(dialog)->setCurrentIndex(ExistingFileCombo(dialog)->findText("Rename"));
    }));
    f.Find<QAction>("PReferences1")->trigger();
    QVERIFY(f.program->Output().KeepLongNames);
    QCOMPARE(f.program->Output().ExistingFiles, ExistingFileChoice::Rename);
    QVERIFY(f.Form().close());
    const TIniFile ini(f.iniFileName, DefaultIniFileSystem());
    QCOMPARE(ini.ReadString("Config", "KeepLongNames", "?"), std::string("1"));
    QCOMPARE(ini.ReadString("Config", "ExistingFiles", "?"), std::string("Rename"));

    // The next start reads them back, and the dialog shows them.
    f.program.reset();
    f.Create();
    QVERIFY(f.program->Output().KeepLongNames);
    QCOMPARE(f.program->Output().ExistingFiles, ExistingFileChoice::Rename);
    bool shownAsStored = false;
    f.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        dialog.show();
        shownAsStored = KeepLongNamesBox(dialog)->isChecked() &&
                        ExistingFileCombo(dialog)->currentText() == QStringLiteral("Rename");
        dialog.reject();
        return dialog.result();
    });
    f.Find<QAction>("PReferences1")->trigger();
    QVERIFY(shownAsStored);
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
    QTest::newRow("neither a switch nor a choice") << "KeepLongNames=yes\nExistingFiles=Sometimes\n"
                                                   << false << ExistingFileChoice::AskFirst;
    QTest::newRow("empty") << "KeepLongNames=\nExistingFiles=\n" << false << ExistingFileChoice::AskFirst;
}

void OutputChoicesTest::StoredChoicesAreWordsAndAnythingElseIsTheDefault() {
    QFETCH(QString, lines);
    QFETCH(bool, keepLongNames);
    QFETCH(ExistingFileChoice, existing);
    ShellFixture f;
    WriteFile(f.iniFileName, "[Config]\n" + lines.toStdString());
    f.Create();
    QCOMPARE(f.program->Output().KeepLongNames, keepLongNames);
    QCOMPARE(f.program->Output().ExistingFiles, existing);
}

QTEST_MAIN(OutputChoicesTest)
#include "output_choices_test.moc"
