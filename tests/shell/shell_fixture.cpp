/*
 * Builds the program on the fixture's scripted parts, feeds it input files and drop events, and
 * reads back what its widgets show. The expected status text comes from running the decoder
 * directly on copies of the same inputs. Create must run before anything that goes through Form(),
 * which dereferences `program`.
 */
#include "shell_fixture.h"

#include <QDropEvent>
#include <QLabel>
#include <QTest>
#include <QWindow>
#include <cstdio>

#include "recording_view.h"
#include "run/uu_decode.h"
#include "uu_fixtures.h"

namespace quenbrix::test {

Program& ShellFixture::Create(const QStringList& arguments, FileSystem& files) {
    std::vector<std::string> names;
    for (const QString& argument : arguments) {
        names.push_back(argument.toStdString());
    }
    return Create(names, files);
}

Program& ShellFixture::Create(const std::vector<std::string>& arguments, FileSystem& files) {
    const ShellEnv env{dialogs, clock,    files,       DefaultIniFileSystem(),
                       desktop, helpFile, iniFileName, startDirectory};
    // On a repeated call the new Program is fully built before the assignment destroys the old
    // one.
    program = std::make_unique<Program>(env, arguments);
    return *program;
}

void ShellFixture::Show() {
    Form().show();
    // A failed QVERIFY returns from Show alone; the calling test goes on with the failure
    // recorded.
    QVERIFY(QTest::qWaitForWindowExposed(&Form()));
}

QStringList ShellFixture::Items(const char* listName) {
    QStringList items;
    // The name must belong to an existing list: findChild gives null otherwise, and the loop
    // dereferences it.
    const QListWidget* list = Find<QListWidget>(listName);
    for (int i = 0; i < list->count(); ++i) {
        items << list->item(i)->text();
    }
    return items;
}

QString ShellFixture::StatusBarText() {
    return Find<QLabel>("StatusBar")->text();
}

QStringList ShellFixture::LastBatchFiles() {
    QStringList files;
    for (const InputResult& input : Form().LastBatch().Inputs()) {
        for (const WrittenFile& file : input.files) {
            files << QString::fromStdString(file.path) + " " + QString::number(file.bytes);
        }
    }
    return files;
}

QString ShellFixture::WriteInput(const std::string& name, const std::string& member,
                                 const std::string& bytes) {
    // The blank line separates the subject header from the encoded body.
    WriteFile(dir / name, "Subject: " + member + "\n\n" + EncodeMember(member, bytes));
    return Path(name);
}

bool DropOnWindow(QWidget& form, const QMimeData* data, bool post) {
    // The window handle is null until the form has a native window, so show the form first.
    QWindow* window = form.windowHandle();
    const QPoint at(100, 100);
    auto enter = std::make_unique<QDragEnterEvent>(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    auto drop = std::make_unique<QDropEvent>(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    if (post) {
        // postEvent takes ownership, hence release(). The events don't own `data`, which must
        // outlive their delivery; true here means queued, not accepted.
        QCoreApplication::postEvent(window, enter.release());
        QCoreApplication::postEvent(window, drop.release());
        return true;
    }
    QCoreApplication::sendEvent(window, enter.get());
    QCoreApplication::sendEvent(window, drop.get());
    return enter->isAccepted() && drop->isAccepted();
}

QStringList ExpectedStatusLines(const QStringList& files) {
    QStringList lines;
    TempDir scratch;
    for (const QString& file : files) {
        lines << "Input: " + file;
        // Decoded from a copy, so that the real outputs are not touched; what names the copy names the
        // file.
        const std::string copy = scratch / "copy";
        WriteFile(copy, ReadFile(file.toStdString()));
        RecordingView view;
        // A new clock for each file keeps one file's ticks out of the next one's lines.
        FakeClock clock{1'000'000};
        PosixFileSystem files;
        UUDecode(copy, scratch.path(), DecodeEnv{view, clock, files});
        for (const std::string& call : view.calls) {
            // Other recorded calls are dropped. "notice: x" becomes "x", with the copy's path
            // replaced by the input's.
            for (const char* kind : {"line: ", "notice: ", "message: "}) {
                if (call.starts_with(kind)) {
                    lines << QString::fromStdString(call.substr(std::string_view(kind).size()))
                                 .replace(QString::fromStdString(copy), file);
                }
            }
        }
        // Emptied for each round, so that a later input with a same-named member doesn't meet an
        // earlier output.
        for (const std::string& name : ListDir(scratch.path())) {
            std::remove((scratch / name).c_str());
        }
    }
    return lines;
}

}  // namespace quenbrix::test
