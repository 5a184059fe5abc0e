// Where the program keeps its settings and finds its help, for a portable copy, an installed package and
// a build tree; and the settings directory that a new user does not have yet, made by the first close's
// save.
#include <QTest>
#include <set>

#include "ini_file.h"

#include "platform/program_locations.h"
#include "shell_fixture.h"

using namespace quenbrix;
using namespace quenbrix::test;

namespace {

// A file system question answered from a set of paths: true for exactly those.
struct PathSet {
    // Compared as exact text, with no tidying of slashes or dots, so a directory must be listed as
    // it is asked for, such as "/opt/q/" with its slash. The function made by Test() points back
    // to this object, which must therefore outlive it.
    std::set<std::string> paths;
    PathTest Test() const {
        return [this](const std::string& path) { return paths.count(path) != 0; };
    }
};

// Rows hold a QStringList, which Qt Test can store as it is; the lookup wants a set of standard
// strings.
std::set<std::string> ToSet(const QStringList& list) {
    std::set<std::string> set;
    for (const QString& item : list) {
        set.insert(item.toStdString());
    }
    return set;
}

}  // namespace

// All but the last two tests are pure path calculations with made-up paths and never touch the
// disk. The last two run the real program in a temporary directory.
class ProgramLocationsTest : public QObject {
    Q_OBJECT
private slots:
    void SettingsStayBesideTheExecutableOnlyWhereTheUserMayWrite_data();
    void SettingsStayBesideTheExecutableOnlyWhereTheUserMayWrite();
    void OpenStartsAtHomeWhereTheSettingsLiveWithTheUser_data();
    void OpenStartsAtHomeWhereTheSettingsLiveWithTheUser();
    void HelpIsFoundBesideTheExecutableOrInItsShareDirectory_data();
    void HelpIsFoundBesideTheExecutableOrInItsShareDirectory();
    void TheFirstCloseMakesTheSettingsDirectory();
    void ADirectoryThatCannotBeMadeStillGivesTheSaveError();
};

void ProgramLocationsTest::SettingsStayBesideTheExecutableOnlyWhereTheUserMayWrite_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QStringList>("writable");
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");

    // A directory other than the /usr/bin that the test passes as the installed one, so these rows
    // are about portable copies.
    const QString exe = QStringLiteral("/opt/q/quenbrix");
    QTest::newRow("portable copy: its directory is the user's")
        << exe << QStringList{"/opt/q/"} << "/home/ann/cfg"
        << "/home/ann"
        << "/opt/q/quenbrix.INI";
    // Being allowed to write the file itself is enough, even where no new file could be made in
    // its directory.
    QTest::newRow("a file the user may write, in a directory they may not")
        << exe << QStringList{"/opt/q/quenbrix.INI"} << ""
        << "/home/ann"
        << "/opt/q/quenbrix.INI";
    QTest::newRow("installed: XDG_CONFIG_HOME") << "/usr/bin/quenbrix" << QStringList{} << "/home/ann/cfg"
                                                << "/home/ann"
                                                << "/home/ann/cfg/quenbrix/quenbrix.INI";
    // The slash at the end must not be doubled in the result, which is compared as text.
    QTest::newRow("installed: XDG_CONFIG_HOME ending in a slash")
        << "/usr/bin/quenbrix" << QStringList{} << "/home/ann/cfg/"
        << "/home/ann"
        << "/home/ann/cfg/quenbrix/quenbrix.INI";
    QTest::newRow("installed: no XDG_CONFIG_HOME") << "/usr/bin/quenbrix" << QStringList{} << ""
                                                   << "/home/ann"
                                                   << "/home/ann/.config/quenbrix/quenbrix.INI";
    // Root may write everything: where the program was installed to, that must not count.
    QTest::newRow("installed, run by root")
        << "/usr/bin/quenbrix" << QStringList{"/usr/bin/", "/usr/bin/quenbrix.INI"} << ""
        << "/root"
        << "/root/.config/quenbrix/quenbrix.INI";
    // What counts is the one installed directory given to the function, not the user or a path
    // under /usr, so a writable /usr/local/bin is treated like any portable copy.
    QTest::newRow("a copy outside the installed directory, run by root")
        << "/usr/local/bin/quenbrix" << QStringList{"/usr/local/bin/"} << ""
        << "/root"
        << "/usr/local/bin/quenbrix.INI";
    // Ignored means treated as if it were not set: the path falls back to .config under the home
    // directory and is not taken from the current directory.
    QTest::newRow("a relative XDG_CONFIG_HOME is ignored") << "/usr/bin/quenbrix" << QStringList{} << "cfg"
                                                           << "/home/ann"
                                                           << "/home/ann/.config/quenbrix/quenbrix.INI";
    QTest::newRow("no usable environment: beside the executable, whose save says why it fails")
        << "/usr/bin/quenbrix" << QStringList{} << ""
        << ""
        << "/usr/bin/quenbrix.INI";
    // The last extension of the executable's name is replaced, not added to: quenbrix.new gives
    // quenbrix.INI.
    QTest::newRow("a renamed copy keeps its own name beside it")
        << "/opt/q/quenbrix.new" << QStringList{"/opt/q/"} << ""
        << "/home/ann"
        << "/opt/q/quenbrix.INI";
    // In the user's directory the name does not follow the executable: a program called qb still
    // gets quenbrix.INI there.
    QTest::newRow("the user's directory always holds quenbrix.INI")
        << "/usr/bin/qb" << QStringList{} << ""
        << "/home/ann"
        << "/home/ann/.config/quenbrix/quenbrix.INI";
}

void ProgramLocationsTest::SettingsStayBesideTheExecutableOnlyWhereTheUserMayWrite() {
    QFETCH(QString, executable);
    QFETCH(QStringList, writable);
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    // A settings file the user may not write is never taken, whether it is there or not: taking one
    // that root left beside the installed program would make every close fail.
    const PathSet mayWrite{ToSet(writable)};
    // The environment is passed in as values, so a row does not depend on the variables of the
    // machine that runs the test.
    const ConfigHome env{xdgConfigHome.toStdString(), home.toStdString()};
    QCOMPARE(
        QString::fromStdString(SettingsFilePath(executable.toStdString(), "/usr/bin", env, mayWrite.Test())),
        expected);
}

void ProgramLocationsTest::OpenStartsAtHomeWhereTheSettingsLiveWithTheUser_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("isHome");
    QTest::newRow("installed") << "/usr/bin/quenbrix"
                               << "/home/ann/.config/quenbrix/quenbrix.INI"
                               << "/home/ann"
                               << "/home/ann/" << true;
    QTest::newRow("a portable copy keeps its directory") << "/opt/q/quenbrix"
                                                         << "/opt/q/quenbrix.INI"
                                                         << "/home/ann"
                                                         << "/opt/q/" << false;
    // The settings lie apart from the program, which would mean starting at home, but there is
    // none. The program's own directory is taken instead and the flag stays false.
    QTest::newRow("no home to go to") << "/usr/bin/quenbrix"
                                      << "/cfg/quenbrix/quenbrix.INI"
                                      << ""
                                      << "/usr/bin/" << false;
}

void ProgramLocationsTest::OpenStartsAtHomeWhereTheSettingsLiveWithTheUser() {
    QFETCH(QString, executable);
    QFETCH(QString, settingsFile);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    QFETCH(bool, isHome);
    // The configuration directory is /cfg in every row and is never an expected result: it must
    // not be mistaken for the home directory.
    const DefaultStartDirectory start = StartDirectoryFor(
        executable.toStdString(), settingsFile.toStdString(), ConfigHome{"/cfg", home.toStdString()});
    QCOMPARE(QString::fromStdString(start.path), expected);
    QCOMPARE(start.home, isHome);
}

void ProgramLocationsTest::HelpIsFoundBesideTheExecutableOrInItsShareDirectory_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("beside: a build tree or a portable copy")
        << QStringList{"/usr/bin/QUENBRIX.HLP"} << "/usr/bin/QUENBRIX.HLP";
    // One level up from /usr/bin/ and down into share/quenbrix. The path has to be tidied before
    // it is looked up, because /usr/bin/../share would not match the listed text.
    QTest::newRow("installed: share/quenbrix, written without ..")
        << QStringList{"/usr/share/quenbrix/QUENBRIX.HLP"} << "/usr/share/quenbrix/QUENBRIX.HLP";
    QTest::newRow("both: beside wins")
        << QStringList{"/usr/bin/QUENBRIX.HLP", "/usr/share/quenbrix/QUENBRIX.HLP"}
        << "/usr/bin/QUENBRIX.HLP";
    // A help file directly in /usr/share is not looked for. With nothing found the result is a
    // path where no file exists, so the caller always has a name to show.
    QTest::newRow("neither: the help window names the one beside")
        << QStringList{"/usr/share/QUENBRIX.HLP"} << "/usr/bin/QUENBRIX.HLP";
}

void ProgramLocationsTest::HelpIsFoundBesideTheExecutableOrInItsShareDirectory() {
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    const PathSet exists{ToSet(present)};
    QCOMPARE(QString::fromStdString(HelpFilePath("/usr/bin/", "QUENBRIX.HLP", exists.Test())), expected);
}

// Two levels are missing, config and quenbrix inside it, so the save has to make the whole chain
// and not just the last directory.
void ProgramLocationsTest::TheFirstCloseMakesTheSettingsDirectory() {
    ShellFixture f;
    f.iniFileName = f.dir / "config/quenbrix/quenbrix.INI";
    f.Create();
    f.Show();
    // Nothing is made by starting the program.
    QVERIFY(!Exists(f.dir / "config"));
    QVERIFY(f.Form().close());
    // Reading a real value, not the "?" given for a missing key, proves that the file was written
    // and not just its directory made.
    QCOMPARE(TIniFile(f.iniFileName, DefaultIniFileSystem()).ReadString("Config", "DeCodeToDir", "?"),
             std::string("Default"));
    QCOMPARE(f.dialogs.asked, QStringList());
}

void ProgramLocationsTest::ADirectoryThatCannotBeMadeStillGivesTheSaveError() {
    ShellFixture f;
    // A plain file holding the name config stops the directory from being made for every user,
    // root included, which taking away permissions would not do.
    WriteFile(f.dir / "config", "a file where the directory should be");
    f.iniFileName = f.dir / "config/quenbrix/quenbrix.INI";
    f.Create();
    f.Show();
    // close() gives false when the window refuses to close. The user then still has the window and
    // can act on the message.
    QVERIFY(!f.Form().close());
    QVERIFY(f.Form().isVisible());
    // Exactly one error is expected, naming the full path of the settings file; a second message
    // about the directory would fail here.
    QCOMPARE(f.dialogs.asked,
             QStringList{QString::fromStdString(
                 "error: Quenbrix | "
                 "Unable to write to " +
                 f.iniFileName + ".\n\nClose the window again to quit without saving the settings.")});
}

// Provides the application object that the two tests with a real window need.
QTEST_MAIN(ProgramLocationsTest)
#include "program_locations_test.moc"
