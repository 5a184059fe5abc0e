// The options dialog, built on its own: showing, ticking and unticking, the leave checks, OK and Cancel.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <filesystem>

#include "dialogs/dlg_options.h"
#include "dialogs/help_viewer.h"
#include "forwarding_file_system.h"
#include "platform/executable_paths.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

using namespace quenbrix;
using namespace quenbrix::test;

namespace {

// Each test that expects a report compares the whole `asked` list with this one string, so a
// second report fails it as surely as a changed wording.
const QString kNoSuchDirectoryMessage =
    QStringLiteral("message: options_dialog_test | Directory does not exist.");

// A file system in which one directory exists that the disk does not have, and nothing else.
class OneDirectoryFileSystem final : public ForwardingFileSystem {
public:
    static constexpr char kDirectory[] = "/only/in/the/dialogs/files";
    // The match is exact: the directory's name with a slash at its end gives None. The dialog
    // therefore finds it only if the name arrives here without the slash that completion adds to
    // the box.
    EntryKind Lookup(const std::string& path, bool) override {
        return path == kDirectory ? EntryKind::Directory : EntryKind::None;
    }
};

// Whether a window takes the user's input, as modal dialogs allow it.
class BlockedWatch final : public QObject {
public:
    // Qt sends the blocked and unblocked events to the window itself, so a filter on it sees them
    // without subclassing the window.
    explicit BlockedWatch(QWidget& window) { window.installEventFilter(this); }
    // Follows events from the construction on; a window that was already blocked by then would
    // still read false.
    bool blocked = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
            // WindowBlocked gives true and WindowUnblocked false, so the flag holds the state
            // after the latest of the two.
            blocked = event->type() == QEvent::WindowBlocked;
        }
        // The base class answers false, which lets the event go on to the window; the watch only
        // listens.
        return QObject::eventFilter(watched, event);
    }
};

// The dialog on the screen, with the settings it edits, the answers it gets and the file system in
// which it looks directories up (the real one unless given); its start box's default is the
// executable's directory unless given.
struct OptionsFixture {
    // `disk` is not constructed yet when it is passed here, but only a reference to it is bound.
    // It is built before `dialog`, which is the first to receive it.
    OptionsFixture() : OptionsFixture(disk) {}
    // A file system handed in must outlive the fixture. The bool in the start directory is false
    // for the executable's directory and true for the home directory, which changes the check
    // box's caption.
    explicit OptionsFixture(FileSystem& files,
                            DefaultStartDirectory startDirectory = {ExecutableDirectory(), false})
        : dialog(settings, output, dialogs, files, std::move(startDirectory)) {}

    // The order of the members matters: the dialog works on the objects above it, so it has to be
    // built last and destroyed first. Tests change `settings` and `output` after construction and
    // expect the next showing to pick that up.
    PosixFileSystem disk;
    TempDir dir;
    // "Default" in either field is the marker for a ticked box, not the name of a directory.
    DirectorySettings settings{"Default", "Default"};
    OutputChoices output;
    ScriptedDialogs dialogs;
    TDlgOptions dialog;

    // Searches the dialog's children at any depth by object name and gives null if none has both
    // that name and type T. A control renamed in the dialog must be renamed here too.
    template <typename T>
    T* Find(const char* name) {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* StartBox() { return Find<QLineEdit>("sle_startupdir"); }
    QLineEdit* OutputBox() { return Find<QLineEdit>("sle_OutputDir"); }
    QCheckBox* StartCheck() { return Find<QCheckBox>("cb_StartupDefault"); }
    QCheckBox* OutputCheck() { return Find<QCheckBox>("cb_OutputDefault"); }

    void Open() {
        // open() returns at once, where exec() would run its own event loop and keep the test from
        // driving the dialog.
        dialog.open();
        // Focus and key presses work reliably only in the active window, so the tests that type
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }
    // Replaces the box's text as a user does: focus, select all, type (an empty `text` just deletes).
    void Type(QLineEdit* box, const QString& text) {
        // Key events are used because setText() would not count as typing: it clears the box's
        // modified flag and emits no textEdited(), and the leave check tests typed text only.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
    // Leaves the focused control with Tab and lets a leave check run.
    void Tab() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The leave check is queued, not run while the focus changes, so without this the caller
        // would look at the box and at `asked` too early.
        QCoreApplication::processEvents();
    }
};

}  // namespace

// Qt Test runs each private slot as a test, and one with a `_data` partner once for each row, with
// QFETCH reading the columns by name. The class has no members and every test builds its own
// objects, so no test depends on another having run. Most follow one path: set `settings`, open
// the dialog, act on it as a user would, then compare the boxes, the messages in `asked` and the
// settings.
class OptionsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void ControlsCarryTheirCaptions();
    void ShowingRebuildsTheControlsFromTheSettings_data();
    void ShowingRebuildsTheControlsFromTheSettings();
    void UntickingTheStartBoxKeepsTheExecutableDirectoryForOk();
    void UntickingTheOutputBoxEmptiesItAndOkRefusesTheEmptyText();
    void LeavingAnEditedBoxCompletesAndTestsIt_data();
    void LeavingAnEditedBoxCompletesAndTestsIt();
    void TheLeaveCheckLooksInTheDialogsFileSystem_data();
    void TheLeaveCheckLooksInTheDialogsFileSystem();
    void TabbingThroughWithoutTypingTestsNothing();
    void EnterInAnEditBoxCompletesAndTestsOnOk_data();
    void EnterInAnEditBoxCompletesAndTestsOnOk();
    void ABadTextIsReportedOncePerTest_data();
    void ABadTextIsReportedOncePerTest();
    void CancelKeepsTheSettingsAndTheNextShowingShowsThem();
    void WithTheSettingsAtHomeTheStartBoxNamesTheHomeDirectory();
    void HelpShowsTheOptionsTopicReadyForInputAndChangesNothing();
    void DirExistsTakesDirectoriesOnly_data();
    void DirExistsTakesDirectoriesOnly();
};

void OptionsDialogTest::ControlsCarryTheirCaptions() {
    OptionsFixture f;
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Options"));
    // A typo in a label ("exectuable") is a plain fault on screen.
    const std::pair<const char*, const char*> captions[] = {
        {"cb_StartupDefault", "Startup in directory of executable"},
        {"Label1", "Startup Directory:"},
        {"cb_OutputDefault", "Output to same directory as file being decoded"},
        {"Label2", "Output Directory:"},
        {"cb_KeepLongNames", "Keep long file names"},
        {"Label3", "When an output file exists:"},
        {"cb_IncompleteYenc", "Write yEnc postings with parts missing"},
        {"OKBtn", "OK"},
        {"CancelBtn", "Cancel"},
        {"HelpBtn", "&Help"},
    };
    for (const auto& [name, caption] : captions) {
        // Looked up as a plain QWidget because the table mixes buttons and labels.
        const QWidget* control = f.Find<QWidget>(name);
        QVERIFY2(control != nullptr, name);
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        // Check boxes and push buttons are both QAbstractButton; whatever is not one is taken to
        // be a QLabel, so the table may name no other kind of control. The text comes back with
        // its mnemonic mark, hence "&Help" above.
        const QString text =
            button != nullptr ? button->text() : qobject_cast<const QLabel*>(control)->text();
        QCOMPARE(text, QString::fromLatin1(caption));
    }
    const QComboBox* existing = f.Find<QComboBox>("ExistingFileCombo");
    QStringList choices;
    for (int i = 0; i < existing->count(); ++i) {
        choices << existing->itemText(i);
    }
    // The order counts as well as the words: the Cancel test picks "Ask first" by its index 0.
    QCOMPARE(choices, (QStringList{"Ask first", "Replace", "Rename", "Skip"}));
    // A screen reader names each edit box as the label before it does.
    for (const auto& [box, name] :
         {std::pair{"sle_startupdir", "Startup Directory"}, std::pair{"sle_OutputDir", "Output Directory"}}) {
        // The names are spoken without the colon that the labels show, so "Startup Directory:" on
        // screen is "Startup Directory" here.
        QCOMPARE(QAccessible::queryAccessibleInterface(f.Find<QWidget>(box))->text(QAccessible::Name),
                 QString::fromLatin1(name));
    }
}

void OptionsDialogTest::ShowingRebuildsTheControlsFromTheSettings_data() {
    QTest::addColumn<QString>("startDir");
    QTest::addColumn<QString>("deCodeToDir");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("outputText");
    // The two markers show differently: the start box names a real directory, while the output box
    // shows a text in brackets that is no path.
    QTest::newRow("both default") << "Default"
                                  << "Default" << QString::fromStdString(ExecutableDirectory())
                                  << "[Input Directory]";
    QTest::newRow("both directories") << "/srv/news/"
                                      << "/srv/out/"
                                      << "/srv/news/"
                                      << "/srv/out/";
    // Only the exact spelling "Default" is the marker. Other spellings are directory names, shown
    // as they stand with the boxes enabled.
    QTest::newRow("the marker is case-sensitive") << "default"
                                                  << "DEFAULT"
                                                  << "default"
                                                  << "DEFAULT";
}

void OptionsDialogTest::ShowingRebuildsTheControlsFromTheSettings() {
    QFETCH(QString, startDir);
    QFETCH(QString, deCodeToDir);
    QFETCH(QString, startText);
    QFETCH(QString, outputText);
    OptionsFixture f;
    // The opposite state first, so that the showing has to change every control.
    f.settings = {"/elsewhere/", "Default"};
    f.Open();
    // Rejecting stores nothing, so the settings assigned next are exactly what the second showing
    // reads.
    f.dialog.reject();
    f.settings = {startDir.toStdString(), deCodeToDir.toStdString()};
    f.Open();
    // A check box is ticked exactly when its setting is "Default", and its edit box is enabled
    // exactly when it is unticked. For "/srv/news/" that means unticked, enabled and showing the
    // path.
    QCOMPARE(f.StartCheck()->isChecked(), startDir == "Default");
    QCOMPARE(f.StartBox()->text(), startText);
    QCOMPARE(f.StartBox()->isEnabled(), startDir != "Default");
    QCOMPARE(f.OutputCheck()->isChecked(), deCodeToDir == "Default");
    QCOMPARE(f.OutputBox()->text(), outputText);
    QCOMPARE(f.OutputBox()->isEnabled(), deCodeToDir != "Default");
}

void OptionsDialogTest::UntickingTheStartBoxKeepsTheExecutableDirectoryForOk() {
    OptionsFixture f;
    f.Open();
    // A fresh showing puts the focus on the first check box, so Space alone is enough to untick
    // it.
    QCOMPARE(QApplication::focusWidget(), f.StartCheck());
    QTest::keyClick(f.StartCheck(), Qt::Key_Space);
    QVERIFY(!f.StartCheck()->isChecked());
    QVERIFY(f.StartBox()->isEnabled());
    QCOMPARE(f.StartBox()->text(), QString::fromStdString(ExecutableDirectory()));
    f.Find<QPushButton>("OKBtn")->click();
    // result() is an int and Accepted an enumerator; QCOMPARE wants the same type on both sides,
    // hence the int{}.
    QCOMPARE(f.dialog.result(), int{QDialog::Accepted});
    // The path itself is stored now, no longer the marker, although both name the same directory
    // at this moment.
    QCOMPARE(f.settings.StartDir, ExecutableDirectory());
    QCOMPARE(f.settings.DeCodeToDir, std::string("Default"));
}

void OptionsDialogTest::UntickingTheOutputBoxEmptiesItAndOkRefusesTheEmptyText() {
    OptionsFixture f;
    f.Open();
    // "[Input Directory]" is not a path to start editing from, so unticking clears the box, unlike
    // the start box, which keeps its directory.
    f.OutputCheck()->click();
    QVERIFY(f.OutputBox()->isEnabled());
    QCOMPARE(f.OutputBox()->text(), QString());
    f.Find<QPushButton>("OKBtn")->click();
    // An empty text counts as a missing directory. OK reports it once, keeps the dialog open and
    // puts the focus in the box at fault.
    QCOMPARE(f.dialogs.asked, QStringList{kNoSuchDirectoryMessage});
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(QApplication::focusWidget(), f.OutputBox());
    QCOMPARE(f.settings.DeCodeToDir, std::string("Default"));
    // Ticking it again gives the marker back, and OK goes through.
    f.OutputCheck()->click();
    QCOMPARE(f.OutputBox()->text(), QStringLiteral("[Input Directory]"));
    f.Find<QPushButton>("OKBtn")->click();
    QVERIFY(!f.dialog.isVisible());
    // What is stored is the marker, not the bracketed text that the box shows.
    QCOMPARE(f.settings.DeCodeToDir, std::string("Default"));
}

void OptionsDialogTest::LeavingAnEditedBoxCompletesAndTestsIt_data() {
    QTest::addColumn<QString>("typed");  // relative names are made into paths in the test's directory
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("exists");
    QTest::newRow("a directory gets its slash") << "Mixed"
                                                << "Mixed/" << true;
    QTest::newRow("with its slash already") << "Mixed/"
                                            << "Mixed/" << true;
    // The directory made on disk is "Mixed", so "mixed" is missing on a case-sensitive file
    // system, and the check must not correct it.
    QTest::newRow("the case stays as typed") << "mixed"
                                             << "mixed/" << false;
    QTest::newRow("missing") << "no/such"
                             << "no/such/" << false;
    // Completion does not ask what the name stands for: a file gets the slash as well, and the
    // test for a directory then refuses it.
    QTest::newRow("a file") << "file.txt"
                            << "file.txt/" << false;
    // Nothing is added to an empty text; a slash would turn it into the root, which exists.
    QTest::newRow("emptied") << ""
                             << "" << false;
    QTest::newRow("the root") << "/"
                              << "/" << true;
}

void OptionsDialogTest::LeavingAnEditedBoxCompletesAndTestsIt() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, exists);
    OptionsFixture f;
    std::filesystem::create_directory(f.dir / "Mixed");
    WriteFile(f.dir / "file.txt", "x");
    // Empty and absolute texts pass unchanged, so "" and "/" reach the box as they are; "Mixed" is
    // put behind the temporary directory's path. `shown` goes through the same step, so both sides
    // share the prefix.
    const auto inDir = [&](const QString& name) {
        return name.isEmpty() || name.startsWith('/') ? name : QString::fromStdString(f.dir.path()) + name;
    };
    // Any setting but "Default" leaves the output box enabled, which it must be to take the focus
    // and the typing.
    f.settings.DeCodeToDir = f.dir.path();
    f.Open();
    f.Type(f.OutputBox(), inDir(typed));
    f.Tab();
    QCOMPARE(f.OutputBox()->text(), inDir(shown));
    QCOMPARE(f.dialogs.asked, exists ? QStringList() : QStringList{kNoSuchDirectoryMessage});
    // After a good text the focus stays where Tab took it, on the next control; after a bad one it
    // is brought back to the edit box.
    QCOMPARE(QApplication::focusWidget(), exists ? f.Find<QWidget>("cb_KeepLongNames") : f.OutputBox());
    // Nothing is stored before OK.
    QCOMPARE(f.settings.DeCodeToDir, f.dir.path());
}

void OptionsDialogTest::TheLeaveCheckLooksInTheDialogsFileSystem_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists");
    QTest::newRow("only in the dialog's file system") << OneDirectoryFileSystem::kDirectory << true;
    // The disk has /tmp but the dialog's file system does not, so a check that went to the disk
    // directly would wrongly stay silent here.
    QTest::newRow("only on the disk") << "/tmp" << false;
}

void OptionsDialogTest::TheLeaveCheckLooksInTheDialogsFileSystem() {
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    // Declared before the fixture, so that it is destroyed after the dialog that looks things up
    // in it.
    OneDirectoryFileSystem files;
    OptionsFixture f(files);
    f.settings.DeCodeToDir = "/";
    f.Open();
    f.Type(f.OutputBox(), typed);
    f.Tab();
    QCOMPARE(f.dialogs.asked, exists ? QStringList() : QStringList{kNoSuchDirectoryMessage});
}

void OptionsDialogTest::TabbingThroughWithoutTypingTestsNothing() {
    OptionsFixture f;
    // Neither directory exists, so a check on either box would leave a message. Both boxes are
    // enabled and thus part of the Tab order.
    f.settings = {"/no/such/start/", "/no/such/output/"};
    f.Open();
    // These tests name ten controls that take input, so 14 steps are meant to pass both edit boxes
    // and go on round the dialog.
    for (int i = 0; i < 14; ++i) {
        f.Tab();
    }
    QVERIFY(f.dialogs.asked.isEmpty());
}

void OptionsDialogTest::EnterInAnEditBoxCompletesAndTestsOnOk_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("existing directory") << "/tmp" << true;
    QTest::newRow("missing directory") << "/no/such" << false;
}

void OptionsDialogTest::EnterInAnEditBoxCompletesAndTestsOnOk() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    OptionsFixture f;
    f.settings.StartDir = "/";
    f.Open();
    f.Type(f.StartBox(), typed);
    // Enter presses the dialog's default button while the focus stays in the box. No leave check
    // has run by then, so OK itself has to complete and test the text.
    QTest::keyClick(f.StartBox(), Qt::Key_Return);
    QCOMPARE(f.StartBox()->text(), typed + "/");
    QCOMPARE(!f.dialog.isVisible(), accepted);
    // "/tmp" is stored as "/tmp/"; a refused text leaves the "/" set above.
    QCOMPARE(f.settings.StartDir, accepted ? typed.toStdString() + "/" : std::string("/"));
    QCOMPARE(f.dialogs.asked, accepted ? QStringList() : QStringList{kNoSuchDirectoryMessage});
}

void OptionsDialogTest::ABadTextIsReportedOncePerTest_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("clickOk");  // else the box is left with Tab twice, with no typing between
    QTest::newRow("click on OK") << "/no/such" << true;
    // The text needs no completion, so nothing sets it again: the leave check that the click queued
    // found it still marked as typed and reported it a second time.
    QTest::newRow("click on OK, the slash typed") << "/no/such/" << true;
    QTest::newRow("left twice, the slash typed") << "/no/such/" << false;
}

void OptionsDialogTest::ABadTextIsReportedOncePerTest() {
    QFETCH(QString, typed);
    QFETCH(bool, clickOk);
    OptionsFixture f;
    f.settings.DeCodeToDir = "/";
    f.Open();
    f.Type(f.OutputBox(), typed);
    if (clickOk) {
        // A real mouse click, unlike click(), also takes the focus out of the edit box. That
        // queues a leave check besides the test that OK makes, and the two must give one message
        // between them.
        QTest::mouseClick(f.Find<QPushButton>("OKBtn"), Qt::LeftButton);
        // Lets the queued leave check run before the messages are counted; without it a second
        // report would go unseen.
        QCoreApplication::processEvents();
    } else {
        f.Tab();
        // The first Tab was refused, so the focus is back in the box and the second Tab leaves the
        // same text again, untouched.
        QCOMPARE(QApplication::focusWidget(), f.OutputBox());
        f.Tab();
    }
    QCOMPARE(f.dialogs.asked, QStringList{kNoSuchDirectoryMessage});
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(f.settings.DeCodeToDir, std::string("/"));
}

void OptionsDialogTest::CancelKeepsTheSettingsAndTheNextShowingShowsThem() {
    OptionsFixture f;
    f.settings = {"/srv/news/", "Default"};
    // Both values differ from what the clicks below choose, so a Cancel that stored anything would
    // show.
    f.output = {true, ExistingFileChoice::Skip};
    f.Open();
    // The start setting is a directory, so this click ticks the box; the one on the output box
    // below unticks it.
    f.StartCheck()->click();
    f.Find<QCheckBox>("cb_KeepLongNames")->click();
    QComboBox* existing = f.Find<QComboBox>("ExistingFileCombo");
    QCOMPARE(existing->currentText(), QStringLiteral("Skip"));
    existing->setCurrentIndex(0);
    f.OutputCheck()->click();
    f.Type(f.OutputBox(), QStringLiteral("/tmp/"));
    // Escape rejects a QDialog, the same way out as the Cancel button.
    QTest::keyClick(f.OutputBox(), Qt::Key_Escape);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), int{QDialog::Rejected});
    QCOMPARE(f.settings.StartDir, std::string("/srv/news/"));
    QCOMPARE(f.settings.DeCodeToDir, std::string("Default"));
    QVERIFY(f.output.KeepLongNames);
    QCOMPARE(f.output.ExistingFiles, ExistingFileChoice::Skip);
    f.Open();
    QVERIFY(!f.StartCheck()->isChecked());
    QCOMPARE(f.StartBox()->text(), QStringLiteral("/srv/news/"));
    QVERIFY(f.OutputCheck()->isChecked());
    QCOMPARE(f.OutputBox()->text(), QStringLiteral("[Input Directory]"));
    QVERIFY(f.Find<QCheckBox>("cb_KeepLongNames")->isChecked());
    // The dialog object is the same one in both showings, so the pointer found earlier still
    // holds; only the controls' contents are rebuilt.
    QCOMPARE(existing->currentText(), QStringLiteral("Skip"));
    QVERIFY(f.dialogs.asked.isEmpty());
}

void OptionsDialogTest::WithTheSettingsAtHomeTheStartBoxNamesTheHomeDirectory() {
    TempDir home;
    PosixFileSystem disk;
    // True marks the directory as the home directory, which alone changes the caption; the path is
    // shown as given.
    OptionsFixture f(disk, {home.path(), true});
    f.Open();
    QCOMPARE(f.StartCheck()->text(), QStringLiteral("Startup in home directory"));
    QVERIFY(f.StartCheck()->isChecked());
    QCOMPARE(f.StartBox()->text(), QString::fromStdString(home.path()));
    // Unticked, the box keeps the home directory, which OK then stores as a directory of its own.
    f.StartCheck()->click();
    QCOMPARE(f.StartBox()->text(), QString::fromStdString(home.path()));
    f.Find<QPushButton>("OKBtn")->click();
    // The setting was "Default" until now; from here on it is a fixed path.
    QCOMPARE(f.settings.StartDir, home.path());
    QVERIFY(f.dialogs.asked.isEmpty());
}

void OptionsDialogTest::HelpShowsTheOptionsTopicReadyForInputAndChangesNothing() {
    OptionsFixture f;
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // The main window is the help's parent but lives on the stack too. Declared later, the help is
    // destroyed first and takes itself off its parent, so it is not deleted twice.
    HelpViewer help(QUENBRIX_HELP_FILE, &mainWindow);
    BlockedWatch watch(help);
    f.dialog.SetHelpViewer(&help);
    // Modal to the whole program, as the window shows it: every other window is blocked.
    f.dialog.setWindowModality(Qt::ApplicationModal);
    // show() and not Open(), because open() would set the dialog to window modality and undo the
    // line above.
    f.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    QTest::mouseClick(f.Find<QPushButton>("HelpBtn"), Qt::LeftButton);
    QVERIFY(help.isVisible());
    QCOMPARE(help.CurrentContext(), kHelpOptionsContext);
    QVERIFY(help.PageText().contains(QStringLiteral("Startup in directory of executable")));
    // The help can be read and closed while the dialog waits.
    QCoreApplication::processEvents();
    // Qt spares a window from a modal dialog's block when it is a transient child of that dialog,
    // so the help has to be attached to the dialog while it is open.
    QVERIFY(!watch.blocked);
    QVERIFY(f.dialog.isVisible());
    QVERIFY(f.dialogs.asked.isEmpty());
    QCOMPARE(f.settings.StartDir, std::string("Default"));
    // Once the dialog has gone, the help belongs to the main window again.
    f.dialog.reject();
    // Polls with the event loop running, so the change of parent may also come after reject() has
    // returned.
    QTRY_COMPARE(help.windowHandle()->transientParent(), mainWindow.windowHandle());
}

void OptionsDialogTest::DirExistsTakesDirectoriesOnly_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    QTest::newRow("the root") << "/" << true;
    QTest::newRow("a directory") << "dir" << true;
    QTest::newRow("with its slash") << "dir/" << true;
    // Links are followed: what counts is the directory at the other end.
    QTest::newRow("a link to one") << "link/" << true;
    QTest::newRow("a file") << "file" << false;
    // The slash must not make a file pass as a directory.
    QTest::newRow("a file with a slash") << "file/" << false;
    QTest::newRow("missing") << "none/" << false;
    QTest::newRow("empty") << "" << false;
}

void OptionsDialogTest::DirExistsTakesDirectoriesOnly() {
    QFETCH(QString, path);
    QFETCH(bool, exists);
    TempDir dir;
    std::filesystem::create_directory(dir / "dir");
    std::filesystem::create_directory_symlink(dir / "dir", dir / "link");
    WriteFile(dir / "file", "x");
    // An empty path stays empty. Joined to the temporary directory it would name that directory,
    // which exists, and the "empty" row would test the wrong thing.
    const std::string full =
        path.isEmpty() || path.startsWith('/') ? path.toStdString() : dir / path.toStdString();
    PosixFileSystem files;
    QCOMPARE(DirExists(files, full), exists);
}

// Makes the QApplication that widgets need and runs the slots. The moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
