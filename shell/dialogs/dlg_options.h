// TDlgOptions: File, Preferences... For each directory setting a check box chooses the default and an
// edit box takes a directory instead; below them, whether members keep long names and what is done
// with an existing output file. The dialog edits only its own controls; OK writes every setting back,
// Cancel leaves them as they were. Every showing starts again from the settings.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "dialogs/dialog_host.h"
#include "directory_settings.h"
#include "io/file_system.h"
#include "platform/executable_paths.h"
#include "platform/program_locations.h"
#include "settings_store.h"

namespace Ui {
class DlgOptions;
}
class QLineEdit;

namespace quenbrix {

class HelpViewer;

// What the output box shows while its setting is the default.
inline constexpr char kInputDirectoryText[] = "[Input Directory]";
inline constexpr char kNoSuchDirectory[] = "Directory does not exist.";
// The start box's caption where its default is the user's home directory.
inline constexpr char kStartupInHome[] = "Startup in home directory";

// The choices for an existing output file, in the order the options dialog offers them.
inline constexpr std::pair<ExistingFileChoice, const char*> kExistingFileChoices[] = {
    {ExistingFileChoice::AskFirst, "Ask first"},
    {ExistingFileChoice::Replace, "Replace"},
    {ExistingFileChoice::Rename, "Rename"},
    {ExistingFileChoice::Skip, "Skip"},
};

// True when `path`, less one trailing "/", names a directory in `files` (a symbolic link to one
// counts); "/" is the root and exists. False for an empty path, a missing entry or anything that is not
// a directory.
bool DirExists(FileSystem& files, const std::string& path);

class TDlgOptions final : public QDialog {
    Q_OBJECT
public:
    // `settings`, `output`, `dialogs` (for "Directory does not exist.") and `files` (where typed
    // directories are looked up) must outlive the dialog. `startDirectory` is what the start box's
    // default stands for.
    TDlgOptions(DirectorySettings& settings, OutputChoices& output, DialogHost& dialogs, FileSystem& files,
                DefaultStartDirectory startDirectory = {ExecutableDirectory(), false},
                QWidget* parent = nullptr);
    ~TDlgOptions() override;

    // The viewer that Help shows the options topic in; without one, Help does nothing.
    void SetHelpViewer(HelpViewer* help) { m_help = help; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void cb_StartupDefaultClick();
    void cb_OutputDefaultClick();
    // The leave check of an edit box: a text the user changed gets its trailing "/" and is tested;
    // a failed test is reported and the focus goes back into the box.
    void sle_startupdirExit();
    void sle_OutputDirExit();
    void LeaveCheck(QLineEdit* box);
    // Stores both settings and closes with OK, unless a typed directory (completed as the leave check
    // does) fails the test: then the dialog stays open with the focus in that box.
    void OKBtnClick();
    // Completes the box's text with a trailing "/" and tests it; reports a failure. The text counts as
    // unchanged by the user afterwards, so only new typing makes the leave check test it again.
    bool CompleteAndTest(QLineEdit* box);
    // Shows `directory` in the box; its bytes are kept for what the user leaves of it.
    void SetDirectory(QLineEdit* box, std::string_view directory);
    // The directory that the box's text names, as bytes: where the text still shows what the program put
    // there, the bytes that it was set from (see KeepShownBytes).
    std::string Directory(const QLineEdit* box) const;

    std::unique_ptr<Ui::DlgOptions> m_ui;
    DirectorySettings& m_settings;
    OutputChoices& m_output;
    DialogHost& m_dialogs;
    FileSystem& m_files;
    DefaultStartDirectory m_startDirectory;
    HelpViewer* m_help = nullptr;
    // What the program last put in each edit box, as bytes.
    std::string m_startShown;
    std::string m_outputShown;
};

}  // namespace quenbrix
