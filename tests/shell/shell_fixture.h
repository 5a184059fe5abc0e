// The desktop program as the tests run it: its three windows on a scripted DialogHost, a fake clock and
// a temporary directory for inputs and outputs.
#pragma once

#include <QListWidget>
#include <QMimeData>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "platform/desktop.h"
#include "platform/program.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

namespace quenbrix::test {

// The desktop as tests see it: every URL it was asked to open, in order.
struct RecordingDesktop final : Desktop {
    QList<QUrl> opened;
    bool fails = false;
    bool OpenUrl(const QUrl& url) override {
        opened << url;
        return !fails;
    }
};

struct ShellFixture {
    TempDir dir;
    PosixFileSystem disk;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    FakeClock clock{1'000'000};
    std::string helpFile = QUENBRIX_HELP_FILE;
    // What StartDir's default stands for.
    DefaultStartDirectory startDirectory{ExecutableDirectory(), false};
    // The settings file; none there at first.
    std::string iniFileName = dir / "quenbrix.INI";
    std::unique_ptr<Program> program;

    // Creates the windows with `arguments` as the command line, on the real file system or on `files`;
    // as texts (their UTF-8 bytes) or as the bytes themselves.
    Program& Create(const QStringList& arguments = {}) { return Create(arguments, disk); }
    Program& Create(const QStringList& arguments, FileSystem& files);
    Program& Create(const std::vector<std::string>& arguments, FileSystem& files);
    // Shows the main window and waits until it is on the screen.
    void Show();
    TUUeAppForm& Form() { return program->Form(); }

    template <typename T>
    T* Find(const char* name) {
        return Form().findChild<T*>(QString::fromLatin1(name));
    }
    QStringList Items(const char* listName);
    QStringList Queue() { return Items("Lb_FilestoProcess"); }
    QStringList StatusLines() { return Items("lb_Status"); }
    QString StatusBarText();
    // The files that the last batch wrote, each as "PATH SIZE".
    QStringList LastBatchFiles();

    // Writes a UUE file holding one member `member` with `bytes`; returns its full path.
    QString WriteInput(const std::string& name, const std::string& member, const std::string& bytes);
    // The path of a file in the temporary directory.
    QString Path(const std::string& name) const { return QString::fromStdString(dir / name); }
};

// A drag that enters the window over the queue list and drops there, delivered to the window as the
// platform delivers it; `post` leaves both events waiting in the event queue.
bool DropOnWindow(QWidget& form, const QMimeData* data, bool post = false);

// What the window's status list must hold after a batch of `files`: for each in turn, the line that
// names it, then the status lines, notices and messages that the engine gives for decoding it, from a
// fresh clock as the fixture's ticks.
QStringList ExpectedStatusLines(const QStringList& files);

}  // namespace quenbrix::test
