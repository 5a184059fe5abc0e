// File names whose bytes are not UTF-8 (as files copied from old DOS and Windows disks are often named,
// "caf" + 0xE9 + ".uue") through the window: the bytes are what is opened and written, whichever way the
// name came (command line, drop, save dialog, settings, options dialog); the user sees U+FFFD in
// place of each byte that is no text. Names in UTF-8 come out as they did before.
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "dialogs/dlg_options.h"
#include "dialogs/help_viewer.h"
#include "ini_file.h"
#include "platform/file_name_bytes.h"
#include "shell_fixture.h"
#include "uu_fixtures.h"

using namespace quenbrix;
using namespace quenbrix::test;

namespace {

enum class Way { CommandLine, Drop, OpenDialog };

// A Latin-1 e acute, which is no UTF-8 on its own, and how the window shows it.
constexpr char kLatin1[] = "\xE9";
const QString kShown = QString(QChar(0xFFFD));

std::string Bytes(const QByteArray& bytes) {
    return bytes.toStdString();
}

// A file URL as a file manager gives it: every byte of the path that is not plain ASCII as "%XX".
QUrl FileUrl(const std::string& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// The directory "d" + 0xE9 + "p/" in the fixture's directory, created, as bytes.
std::string OddDirectory(const ShellFixture& f) {
    const std::string dir = f.dir / (std::string("d") + kLatin1 + "p/");
    std::filesystem::create_directory(dir);
    return dir;
}

void WriteUue(const std::string& path, const std::string& member, const std::string& bytes) {
    WriteFile(path, "Subject: " + member + "\n\n" + EncodeMember(member, bytes));
}

// The options dialog's answer: shown as the user sees it, then OK pressed.
int PressOk(QDialog& dialog) {
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    return dialog.result();
}

}  // namespace

Q_DECLARE_METATYPE(Way)

class FileNameBytesTest : public QObject {
    Q_OBJECT
private slots:
    void FileUrlsGiveTheBytesOfTheirNames_data();
    void FileUrlsGiveTheBytesOfTheirNames();
    void UTF8NamesComeOutAsTheTextPathsGaveThem();
    void WhatTheUserKeptOfAShownNameKeepsItsBytes_data();
    void WhatTheUserKeptOfAShownNameKeepsItsBytes();
    void ANameThatIsNotUtf8IsDecodedBesideItself_data();
    void ANameThatIsNotUtf8IsDecodedBesideItself();
    void MessagesAndTheStatusBarShowTheReplacement();
    void TheSaveDialogsProposalKeepsItsBytes_data();
    void TheSaveDialogsProposalKeepsItsBytes();
    void SettingsDirectoriesKeepTheirBytesThroughTheWindow();
    void TheOptionsDialogKeepsTheBytesOfWhatTheUserLeaves_data();
    void TheOptionsDialogKeepsTheBytesOfWhatTheUserLeaves();
    void TheHelpFileIsReadFromADirectoryThatIsNotUtf8();
};

void FileNameBytesTest::FileUrlsGiveTheBytesOfTheirNames_data() {
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Latin-1 byte") << QByteArray("file:///tmp/caf%E9.uue") << QByteArray("/tmp/caf\xE9.uue");
    QTest::newRow("UTF-8") << QByteArray("file:///tmp/caf%C3%A9.uue") << QByteArray("/tmp/caf\xC3\xA9.uue");
    QTest::newRow("escaped ASCII") << QByteArray("file:///a%20b%25c%23d%3Fe") << QByteArray("/a b%c#d?e");
    QTest::newRow("a host") << QByteArray("file://server/share/x%E9") << QByteArray("//server/share/x\xE9");
    QTest::newRow("no local file") << QByteArray("https://example.org/x.uue") << QByteArray();
}

void FileNameBytesTest::FileUrlsGiveTheBytesOfTheirNames() {
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, name);
    QCOMPARE(NameFromFileUrl(QUrl::fromEncoded(url)), Bytes(name));
    if (!name.isEmpty()) {
        // And back: the URL the desktop is given names the same bytes.
        const QUrl made = FileUrlOfName(Bytes(name));
        QVERIFY(made.isLocalFile());
        QCOMPARE(NameFromFileUrl(made), Bytes(name));
    }
}

// The default path: for names that are UTF-8, the bytes are exactly what the window took before, the
// URL's local file as text, encoded; and nothing the user types is changed.
void FileNameBytesTest::UTF8NamesComeOutAsTheTextPathsGaveThem() {
    const QStringList names = {
        "/tmp/plain.uue", QString::fromUtf8("/tmp/caf\xC3\xA9 \xC3\xBC/x#1?.uue"), "/tmp/a%41+b",
        QString::fromUtf8("/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x93\x81.uue"), "//server/share/x.uue"};
    for (const QString& name : names) {
        const QUrl url = QUrl::fromLocalFile(name);
        QCOMPARE(NameFromFileUrl(url), Bytes(QFile::encodeName(url.toLocalFile())));
        QCOMPARE(ShownText(Bytes(name.toUtf8())), name);
        for (const QString& chosen : {name, name + "/more", QStringLiteral("/elsewhere")}) {
            QCOMPARE(KeepShownBytes(Bytes(chosen.toUtf8()), Bytes(name.toUtf8())), Bytes(chosen.toUtf8()));
        }
    }
}

void FileNameBytesTest::WhatTheUserKeptOfAShownNameKeepsItsBytes_data() {
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArray>("chosen");  // the UTF-8 of what the user gave back
    QTest::addColumn<QByteArray>("name");
    const QByteArray r = "\xEF\xBF\xBD";  // U+FFFD, as the shown text gives it back
    QTest::newRow("taken as shown") << QByteArray("/d\xE9p/out.b\xE9n") << "/d" + r + "p/out.b" + r + "n"
                                    << QByteArray("/d\xE9p/out.b\xE9n");
    QTest::newRow("another name in its directory")
        << QByteArray("/d\xE9p/out.bin") << "/d" + r + "p/new.bin" << QByteArray("/d\xE9p/new.bin");
    QTest::newRow("completed with a /") << QByteArray("/d\xE9p") << "/d" + r + "p/" << QByteArray("/d\xE9p/");
    QTest::newRow("added to its end") << QByteArray("/a/b\xE9") << "/a/b" + r + "c"
                                      << QByteArray(
                                             "/a/b\xE9"
                                             "c");
    QTest::newRow("a directory up kept")
        << QByteArray("/a\xE9/b\xE9/") << "/a" + r + "/c/" << QByteArray("/a\xE9/c/");
    QTest::newRow("elsewhere") << QByteArray("/d\xE9p/out.bin") << QByteArray("/tmp/x")
                               << QByteArray("/tmp/x");
    QTest::newRow("the real bytes, from a URL")
        << QByteArray("/d\xE9p/out.bin") << QByteArray("/d\xE9p/x") << QByteArray("/d\xE9p/x");
    QTest::newRow("nothing shown") << QByteArray() << "/x" + r << "/x" + r;
}

void FileNameBytesTest::WhatTheUserKeptOfAShownNameKeepsItsBytes() {
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, name);
    QCOMPARE(KeepShownBytes(Bytes(chosen), Bytes(shown)), Bytes(name));
}

void FileNameBytesTest::ANameThatIsNotUtf8IsDecodedBesideItself_data() {
    QTest::addColumn<Way>("way");
    QTest::newRow("named on the command line") << Way::CommandLine;
    QTest::newRow("dropped") << Way::Drop;
    // The desktop portal's dialog gives such a URL; Qt's own and the GTK dialog cannot (see
    // widget_dialog_host.cpp).
    QTest::newRow("chosen in the open dialog") << Way::OpenDialog;
}

void FileNameBytesTest::ANameThatIsNotUtf8IsDecodedBesideItself() {
    QFETCH(Way, way);
    ShellFixture f;
    const std::string dir = OddDirectory(f);
    const std::string input = dir + "caf" + kLatin1 + ".uue";
    WriteUue(input, "out.bin", RandomBytes(3000, 16));
    // Readable, with the replacement where the bytes are no text.
    const QStringList shownQueue = {f.Path("d") + kShown + "p/caf" + kShown + ".uue"};
    if (way == Way::CommandLine) {
        f.Create(std::vector<std::string>{input}, f.disk);
        QCOMPARE(f.Queue(), shownQueue);
    } else if (way == Way::Drop) {
        f.Create();
        f.Show();
        QMimeData data;
        data.setUrls({FileUrl(input)});
        QVERIFY(DropOnWindow(f.Form(), &data));
        QCOMPARE(f.Queue(), shownQueue);
    } else {
        f.Create();
        f.Show();
        f.dialogs.openAnswers.push_back({FileUrl(input)});
        // The open command decodes at once; the queue is looked at from inside the run.
        QStringList queuedDuringTheRun;
        QTimer::singleShot(0, [&] { queuedDuringTheRun = f.Queue(); });
        f.Find<QAction>("OpenItem")->trigger();
        QCOMPARE(queuedDuringTheRun, shownQueue);
        f.dialogs.asked.removeFirst();  // the open question itself
    }
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QVERIFY2(f.dialogs.asked.isEmpty(), qPrintable(f.dialogs.asked.join('\n')));
    QCOMPARE(ReadFile(dir + "out.bin"), RandomBytes(3000, 16));
    QCOMPARE(ListDir(dir), (std::vector<std::string>{"caf\xE9.uue", "out.bin"}));
    QCOMPARE(f.StatusBarText(), QStringLiteral("1 file written"));
}

void FileNameBytesTest::MessagesAndTheStatusBarShowTheReplacement() {
    ShellFixture f;
    const std::string dir = OddDirectory(f);
    const std::string member = std::string("pic.g") + kLatin1 + "f";  // the extension keeps its bytes
    // A second member whose name is taken: its question looks at the status bar while the first one's
    // text stands there.
    WriteFile(dir + "in.uue", EncodeMember(member, "gif") + EncodeMember("x.bin", "x"));
    WriteFile(dir + "x.bin", "old");
    QString statusBar;
    f.dialogs.existingAnswers.push_back([&] {
        statusBar = f.StatusBarText();
        return ExistingFileReply{};
    });
    const QString gone = "File: " + f.Path("d") + kShown + "p/gone" + kShown + ".uue not Found.";
    f.Create(std::vector<std::string>{dir + "gone" + kLatin1 + ".uue", dir + "in.uue"}, f.disk);
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(f.dialogs.asked,
             (QStringList{"message: file_name_bytes_test | " + gone,
                          "exists: Quenbrix | x.bin exists. | In " + f.Path("d") + kShown + "p/ | x~1.bin"}));
    QCOMPARE(statusBar, "Decoding: pic.g" + kShown + "f");
    // The status list names the input and repeats the message, as shown.
    QCOMPARE(f.StatusLines()[0], "Input: " + f.Path("d") + kShown + "p/gone" + kShown + ".uue");
    QCOMPARE(f.StatusLines()[2], gone);
    QCOMPARE(ReadFile(dir + member), std::string("gif"));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileNameBytesTest::TheSaveDialogsProposalKeepsItsBytes_data() {
    QTest::addColumn<QString>("answer");  // relative to the fixture's directory; U+FFFD as shown
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArrayList>("entries");  // of the input's directory afterwards
    QTest::newRow("the proposal") << "d" + kShown + "p/out.b" + kShown + "n"
                                  << QByteArray("d\xE9p/out.b\xE9n")
                                  << QByteArrayList{"in.uue", "out.b\xE9n"};
    QTest::newRow("another name beside it") << "d" + kShown + "p/new.bin" << QByteArray("d\xE9p/new.bin")
                                            << QByteArrayList{"in.uue", "new.bin", "out.b\xE9n"};
    QTest::newRow("elsewhere") << QStringLiteral("plain.bin") << QByteArray("plain.bin")
                               << QByteArrayList{"in.uue", "out.b\xE9n"};
}

void FileNameBytesTest::TheSaveDialogsProposalKeepsItsBytes() {
    QFETCH(QString, answer);
    QFETCH(QByteArray, written);
    QFETCH(QByteArrayList, entries);
    ShellFixture f;
    const std::string dir = OddDirectory(f);
    const std::string member = std::string("out.b") + kLatin1 + "n";
    WriteFile(dir + member, "old");
    WriteUue(dir + "in.uue", member, "new");
    f.dialogs.AnswerExisting(ExistingFileAnswer::Action::SaveAs);
    f.dialogs.AnswerSave(f.Path("") + answer);
    f.Create(std::vector<std::string>{dir + "in.uue"}, f.disk);
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(f.dialogs.asked.size(), 2);
    QCOMPARE(f.dialogs.asked[0], "exists: Quenbrix | out.b" + kShown + "n exists. | In " + f.Path("d") +
                                     kShown + "p/ | out~1.b" + kShown + "n");
    QVERIFY2(f.dialogs.asked[1].endsWith(" | " + f.Path("d") + kShown + "p/out.b" + kShown + "n"),
             qPrintable(f.dialogs.asked[1]));
    QCOMPARE(ReadFile(f.dir / Bytes(written)), std::string("new"));
    if (f.dir / Bytes(written) != dir + member) {
        QCOMPARE(ReadFile(dir + member), std::string("old"));
    }
    std::vector<std::string> expected;
    for (const QByteArray& entry : entries) {
        expected.push_back(Bytes(entry));
    }
    QCOMPARE(ListDir(dir), expected);
    QVERIFY(f.dialogs.AllAnswersUsed());
}

// Directories named in the settings file: loaded, shown in the options dialog, taken back on OK,
// used by the open command and the decode run, and written back as the same bytes.
void FileNameBytesTest::SettingsDirectoriesKeepTheirBytesThroughTheWindow() {
    ShellFixture f;
    const std::string start = f.dir / (std::string("s") + kLatin1 + "/");
    const std::string output = f.dir / (std::string("o") + kLatin1 + "/");
    std::filesystem::create_directory(start);
    std::filesystem::create_directory(output);
    WriteFile(f.iniFileName, "[Config]\nStartDir=" + start + "\nDeCodeToDir=" + output + "\n");
    WriteUue(f.dir / "in.uue", "out.bin", "bytes");
    f.Create({f.Path("in.uue")});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(ReadFile(output + "out.bin"), std::string("bytes"));

    f.dialogs.modalAnswers.push_back(PressOk);
    f.Find<QAction>("PReferences1")->trigger();
    QCOMPARE(f.dialogs.asked, QStringList{"modal: DlgOptions"});  // OK found both directories
    QCOMPARE(f.program->Settings().StartDir, start);
    QCOMPARE(f.program->Settings().DeCodeToDir, output);
    f.dialogs.openAnswers.push_back({});
    f.Find<QAction>("OpenItem")->trigger();
    QVERIFY2(f.dialogs.asked.last().startsWith("open: " + f.Path("s") + kShown + "/ | "),
             qPrintable(f.dialogs.asked.last()));

    QVERIFY(f.Form().close());
    const TIniFile saved(f.iniFileName, DefaultIniFileSystem());
    QCOMPARE(saved.ReadString("Config", "StartDir", ""), start);
    QCOMPARE(saved.ReadString("Config", "DeCodeToDir", ""), output);
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileNameBytesTest::TheOptionsDialogKeepsTheBytesOfWhatTheUserLeaves_data() {
    QTest::addColumn<QByteArray>("stored");  // the output setting, in the test directory
    QTest::addColumn<QString>("typed");      // typed at the end of the box; "=" replaces the whole text
    QTest::addColumn<QByteArray>("taken");   // what OK stores, in the test directory
    QTest::newRow("left alone") << QByteArray("o\xE9/") << QString() << QByteArray("o\xE9/");
    QTest::newRow("OK completes it") << QByteArray("o\xE9") << QString() << QByteArray("o\xE9/");
    QTest::newRow("a subdirectory added") << QByteArray("o\xE9/") << "sub/" << QByteArray("o\xE9/sub/");
    QTest::newRow("typed anew") << QByteArray("o\xE9/") << QString::fromUtf8("=caf\xC3\xA9/")
                                << QByteArray("caf\xC3\xA9/");
}

void FileNameBytesTest::TheOptionsDialogKeepsTheBytesOfWhatTheUserLeaves() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(QByteArray, taken);
    TempDir dir;
    for (const char* made : {"o\xE9", "o\xE9/sub", "caf\xC3\xA9"}) {
        std::filesystem::create_directory(dir / made);
    }
    PosixFileSystem disk;
    ScriptedDialogs dialogs;
    DirectorySettings settings{"Default", dir / Bytes(stored)};
    OutputChoices output;
    TDlgOptions dialog(settings, output, dialogs, disk);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("sle_OutputDir"));
    QCOMPARE(box->text(), ShownText(dir / Bytes(stored)));
    if (!typed.isEmpty()) {
        box->setFocus();
        if (typed.startsWith('=')) {
            box->selectAll();
            typed.remove(0, 1);
            typed.prepend(QString::fromStdString(dir.path()));
        } else {
            box->end(false);
        }
        box->insert(typed);  // as typing does; keyClicks knows no letters beyond ASCII
    }
    dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    QVERIFY2(dialogs.asked.isEmpty(), qPrintable(dialogs.asked.join('\n')));
    QCOMPARE(dialog.result(), int{QDialog::Accepted});
    QCOMPARE(settings.DeCodeToDir, dir / Bytes(taken));
    QCOMPARE(settings.StartDir, std::string("Default"));
}

void FileNameBytesTest::TheHelpFileIsReadFromADirectoryThatIsNotUtf8() {
    ShellFixture f;
    f.helpFile = OddDirectory(f) + "QUENBRIX.HLP";
    WriteFile(f.helpFile, ReadFile(QUENBRIX_HELP_FILE));
    f.Create();
    f.Show();
    f.Find<QAction>("Contents1")->trigger();
    QCOMPARE(f.Form().Help().CurrentContext(), kHelpContentsContext);
    // Where it cannot be read, the page names it as the user sees the name.
    std::filesystem::remove(f.helpFile);
    f.Find<QAction>("Contents1")->trigger();
    QCOMPARE(f.Form().Help().CurrentContext(), -1);
    QVERIFY(f.Form().Help().PageText().contains("d" + kShown + "p/QUENBRIX.HLP"));
}

QTEST_MAIN(FileNameBytesTest)
#include "file_name_bytes_test.moc"
