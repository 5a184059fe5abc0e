// The settings file as the main window loads it at creation and saves it when it closes.
#include <QAction>
#include <QTest>
#include <filesystem>

#include "ini_file.h"
#include "shell_fixture.h"

using namespace quenbrix;
using namespace quenbrix::test;

namespace {

// The lines of a file that carry something, blank lines left out.
QStringList Lines(const std::string& path) {
    QStringList lines = QString::fromStdString(ReadFile(path)).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

}  // namespace

class WindowSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void NoFileGivesTheDefaultsAndTheCloseWritesEveryKey();
    void StoredPositionPlacesTheWindow_data();
    void StoredPositionPlacesTheWindow();
    void EmptyValueAndLowerCaseDefaultAreDirectories();
    void LongValuesSurviveALoadAndASave_data();
    void LongValuesSurviveALoadAndASave();
    void LinesOfOurOwnAndOfTheUserSurviveASave();
    void TheFirstDecodeUsesTheLoadedOutputDirectory();
    void UnwritableFileKeepsTheWindowOpenUntilItCanBeWritten();
    void ASecondCloseQuitsWhenTheSettingsStillCannotBeSaved_data();
    void ASecondCloseQuitsWhenTheSettingsStillCannotBeSaved();
};

void WindowSettingsTest::NoFileGivesTheDefaultsAndTheCloseWritesEveryKey() {
    ShellFixture f;
    f.Create();
    QCOMPARE(f.Form().pos(), QPoint(40, 40));
    QCOMPARE(f.program->Settings().StartDir, std::string("Default"));
    QCOMPARE(f.program->Settings().DeCodeToDir, std::string("Default"));
    QVERIFY(!f.program->Output().KeepLongNames);
    QCOMPARE(f.program->Output().ExistingFiles, ExistingFileChoice::AskFirst);
    QVERIFY(!Exists(f.iniFileName));
    f.Show();
    QVERIFY(f.Form().close());
    QCOMPARE(Lines(f.iniFileName), (QStringList{"[Position]", "Top=40", "Left=40", "[Config]",
                                                "StartDir=Default", "DeCodeToDir=Default", "KeepLongNames=0",
                                                "ExistingFiles=Ask", "IncompleteYenc=0"}));
}

void WindowSettingsTest::StoredPositionPlacesTheWindow_data() {
    QTest::addColumn<QString>("top");
    QTest::addColumn<int>("placed");
    QTest::newRow("0x20") << "0x20" << 32;
    QTest::newRow("0X20") << "0X20" << 32;
    QTest::newRow("$20") << "$20" << 32;
    QTest::newRow("partly above the screen") << "-8" << -8;
    QTest::newRow("leading blanks") << "  7" << 7;
    QTest::newRow("abc") << "abc" << 40;
    QTest::newRow("empty") << "" << 40;
    QTest::newRow("12px") << "12px" << 40;
    // Off every screen: moved onto the nearest, the one of the test's platform at 0, 0.
    QTest::newRow("lowest 16-bit, off the screen") << "-32768" << 0;
    QTest::newRow("beyond 16 bits") << "32768" << 40;
    QTest::newRow("beyond 32 bits") << "4294967336" << 40;
}

void WindowSettingsTest::StoredPositionPlacesTheWindow() {
    QFETCH(QString, top);
    QFETCH(int, placed);
    ShellFixture f;
    WriteFile(f.iniFileName,
              "[Position]\nTop=" + top.toStdString() + "\nLeft=100\n[Config]\nStartDir=/srv/news/\n");
    f.Create();
    // Each coordinate stands on its own, and a bad one costs nothing else.
    QCOMPARE(f.Form().pos(), QPoint(100, placed));
    QCOMPARE(f.program->Settings().StartDir, std::string("/srv/news/"));
    QCOMPARE(f.program->Settings().DeCodeToDir, std::string("Default"));
    // Written back as it was applied, when the window did not move.
    QVERIFY(f.Form().close());
    QCOMPARE(TIniFile(f.iniFileName, DefaultIniFileSystem()).ReadString("Position", "Top", "?"),
             std::to_string(placed));
}

void WindowSettingsTest::EmptyValueAndLowerCaseDefaultAreDirectories() {
    ShellFixture f;
    WriteFile(f.iniFileName, "[Config]\nStartDir=\nDeCodeToDir=default\n");
    f.Create();
    QCOMPARE(f.program->Settings().StartDir, std::string());
    QCOMPARE(f.program->Settings().DeCodeToDir, std::string("default"));
    // The open dialog starts in the empty directory, not in the executable's.
    f.dialogs.openAnswers.push_back({});
    f.Find<QAction>("OpenItem")->trigger();
    QCOMPARE(f.dialogs.asked, QStringList{"open:  | " + QString::fromUtf8(kOpenFilter)});
}

void WindowSettingsTest::LongValuesSurviveALoadAndASave_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("255 characters") << 255;
    QTest::newRow("longer") << 1000;
}

void WindowSettingsTest::LongValuesSurviveALoadAndASave() {
    QFETCH(int, length);
    ShellFixture f;
    std::string value = "/" + std::string(static_cast<std::size_t>(length) - 2, 'd') + "/";
    value[40] = ' ';  // a blank inside the value is part of it
    TIniFile(f.iniFileName, DefaultIniFileSystem()).WriteString("Config", "DeCodeToDir", value);
    f.Create();
    QCOMPARE(f.program->Settings().DeCodeToDir, value);
    QVERIFY(f.Form().close());
    QCOMPARE(TIniFile(f.iniFileName, DefaultIniFileSystem()).ReadString("Config", "DeCodeToDir", ""), value);
}

void WindowSettingsTest::LinesOfOurOwnAndOfTheUserSurviveASave() {
    ShellFixture f;
    WriteFile(f.iniFileName,
              "; written by hand\n[Config]\nStartDir=/srv/news/\nColour=blue\n\n[Other]\nKey=Value\n"
              "[Position]\nLeft=12\nTop=34\n");
    f.Create();
    QCOMPARE(f.Form().pos(), QPoint(12, 34));
    f.program->Settings().StartDir = "/home/ann/";
    QVERIFY(f.Form().close());
    QCOMPARE(Lines(f.iniFileName),
             (QStringList{"; written by hand", "[Config]", "StartDir=/home/ann/", "Colour=blue",
                          "DeCodeToDir=Default", "KeepLongNames=0", "ExistingFiles=Ask", "IncompleteYenc=0",
                          "[Other]", "Key=Value", "[Position]", "Left=12", "Top=34"}));
}

void WindowSettingsTest::TheFirstDecodeUsesTheLoadedOutputDirectory() {
    ShellFixture f;
    std::filesystem::create_directory(f.dir / "out");
    WriteFile(f.iniFileName, "[Config]\nDeCodeToDir=" + (f.dir / "out/") + "\n");
    f.Create({f.WriteInput("in.uue", "member.bin", "bytes")});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(ReadFile(f.dir / "out/member.bin"), std::string("bytes"));
    QVERIFY(!Exists(f.dir / "member.bin"));
}

// The error box of a close whose save failed.
QString SaveOnCloseFailed(const std::string& iniFileName) {
    return QString::fromStdString("error: Quenbrix | Unable to write to " + iniFileName +
                                  ".\n\nClose the window again to quit without saving the settings.");
}

void WindowSettingsTest::UnwritableFileKeepsTheWindowOpenUntilItCanBeWritten() {
    ShellFixture f;
    // A directory where the settings file should be: no file can be put in its place.
    std::filesystem::create_directory(f.iniFileName);
    f.Create();
    f.Show();
    QVERIFY(!f.Form().close());
    QCOMPARE(f.dialogs.asked, QStringList{SaveOnCloseFailed(f.iniFileName)});
    QVERIFY(f.Form().isVisible());
    std::filesystem::remove(f.iniFileName);
    QVERIFY(f.Form().close());
    QVERIFY(!f.Form().isVisible());
    QCOMPARE(Lines(f.iniFileName).size(), 9);
}

// A file that stays unwritable must not keep the user from quitting: the first close says why it cannot
// save and that closing again quits; the second quits, without another box, and the file is as it was.
void WindowSettingsTest::ASecondCloseQuitsWhenTheSettingsStillCannotBeSaved_data() {
    QTest::addColumn<bool>("duringABatch");
    QTest::newRow("idle") << false;
    QTest::newRow("during a batch") << true;
}

void WindowSettingsTest::ASecondCloseQuitsWhenTheSettingsStillCannotBeSaved() {
    QFETCH(bool, duringABatch);
    ShellFixture f;
    const std::string kept = "[Position]\nTop=12\nLeft=34\n";
    WriteFile(f.iniFileName, kept);
    QVERIFY(std::filesystem::exists(f.iniFileName));
    std::filesystem::permissions(f.iniFileName, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
    bool closedInTheBatch = false;
    if (duringABatch) {
        // The two closes come while a member waits for the question about its existing file.
        WriteFile(f.dir / "out.bin", "old");
        f.dialogs.existingAnswers.push_back([&] {
            const bool first = f.Form().close();
            const bool second = f.Form().close();
            // Neither close ends the window while the batch runs.
            closedInTheBatch = !first && !second && f.Form().isVisible();
            return ExistingFileReply{};
        });
        f.Create({f.WriteInput("in.uue", "out.bin", "new")});
        f.Form().show();
        QTRY_VERIFY(closedInTheBatch);
        QTRY_VERIFY(!f.Form().isVisible());
    } else {
        f.Create();
        f.Show();
        f.Form().move(200, 100);
        QVERIFY(!f.Form().close());
        QVERIFY(f.Form().isVisible());
        QVERIFY(f.Form().close());
        QVERIFY(!f.Form().isVisible());
    }
    QCOMPARE(f.dialogs.asked.filter(QStringLiteral("error: ")),
             QStringList{SaveOnCloseFailed(f.iniFileName)});
    QCOMPARE(ReadFile(f.iniFileName), kept);
    QCOMPARE(ListDir(f.dir.path()).size(), duringABatch ? 3u : 1u);  // no temporary file beside it
}

QTEST_MAIN(WindowSettingsTest)
#include "window_settings_test.moc"
