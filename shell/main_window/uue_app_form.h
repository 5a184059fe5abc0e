// TUUeAppForm: the main window. It shows the file queue, the status list, the gauge, the two time labels
// and the status bar, offers the commands (open, preferences, exit, help, about), and carries out the
// decode run's view operations on its widgets. The decoding itself is the engine's.
#pragma once

#include <QMainWindow>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_host.h"
#include "directory_settings.h"
#include "ini_file.h"
#include "io/file_system.h"
#include "main_window/frame_pacer.h"
#include "run/clock.h"
#include "run/decode_batch.h"
#include "run/decode_view.h"

namespace Ui {
class UUeAppForm;
}
class QMimeData;

namespace quenbrix {

class HelpViewer;
class ProgressDisplay;

// The program's help file, looked up beside the executable.
inline constexpr char kHelpFileName[] = "QUENBRIX.HLP";

// What the shell needs from outside; tests replace every part.
struct ShellEnv {
    DialogHost& dialogs;
    Clock& clock;
    FileSystem& files;
    // What the settings file is read and written through.
    IniFileSystem& iniFiles;
    // The help file; a name without a "/" is looked up beside the executable.
    QString helpFile = QString::fromUtf8(kHelpFileName);
    // The settings file's full path (see IniFileName in ini_file.h).
    std::string iniFileName;
};

// The save dialog's fixed title.
inline constexpr char kSaveDialogTitle[] = "File Exists, select name to save file as:";
// The open dialog's filter: UUE files first, then mail and news files (which carry the encoded data
// between their own lines), then everything.
inline constexpr char kOpenFilter[] =
    "UUE files (*.uue)|*.uue"
    "|Mail and news files (*.eml *.txt *.mbox *.msg *.nws)|*.eml *.txt *.mbox *.msg *.nws"
    "|All files (*)|*";
// What the empty queue shows.
inline constexpr char kEmptyQueueHint[] = "Drop uuencoded files here or use File, Open...";
// What the status bar shows, before the run's own text, once a close waits for the batch to end.
inline constexpr char kClosingAfterBatch[] = "Will close when the batch is done.";
// What the error box adds when a close could not save the settings.
inline constexpr char kCloseAgainQuits[] = "Close the window again to quit without saving the settings.";

class TUUeAppForm final : public QMainWindow, public DecodeView {
    Q_OBJECT
public:
    // Builds the window hidden (FormCreate): sizes, drop target, `arguments` (file names as bytes)
    // queued with a decode of the queue posted for when the event loop runs, and last the settings
    // loaded from env.iniFileName into the window's position and `settings`, which must outlive the
    // window.
    TUUeAppForm(const ShellEnv& env, DirectorySettings& settings, const std::vector<std::string>& arguments,
                QWidget* parent = nullptr);
    ~TUUeAppForm() override;

    // The dialog that About shows; the window works without one (About then does nothing).
    void SetAboutBox(QDialog* aboutBox) { m_aboutBox = aboutBox; }
    // The dialog that Preferences shows; likewise optional.
    void SetOptionsDialog(QDialog* optionsDialog) { m_optionsDialog = optionsDialog; }

    // DecodeView, on the widgets.
    void AppendStatusLine(std::string_view line) override;
    void SetStatusText(std::string_view text) override;
    void SetGaugeMaximum(std::int64_t maximum) override;
    std::int64_t GaugeMaximum() const override;
    void SetGaugePosition(std::int64_t position) override;
    void SetElapsedTime(std::int64_t nanos) override;
    void SetRemainingTime(std::int64_t nanos) override;
    void SetBytesRead(std::int64_t bytes) override;
    std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) override;
    void ShowMessage(std::string_view text) override;
    // A notice goes to the status list.
    void ShowNotice(std::string_view text) override;
    void MemberWritten(std::string_view /*path*/, std::int64_t /*bytes*/) override {}
    void ProcessMessages() override;
    void RestoreIfMinimised() override;

    // Decodes one input file into the directory that DeCodeToDir names.
    void UUDecode(const std::string& fileName);

    // True while a batch of queued files is being decoded.
    bool IsDecoding() const { return m_decoding; }
    HelpViewer& Help() { return *m_help; }

public slots:
    // File, Open...: replaces the queue with the chosen files and decodes them; a cancel changes nothing.
    void OpenItemClick();
    // File, Preferences...
    void Preferences1Click();
    // File, Exit; Alt+X; the Exit button.
    void ExitItemClick();
    // Help, Contents: the help viewer at the contents topic.
    void Contents1Click();
    // Help, About...
    void About1Click();
    // Decodes the queue's first file and removes it, until the queue is empty; the status list is
    // cleared once, before the first. Does nothing while a batch runs: that batch takes whatever is
    // appended meanwhile.
    void WMDecodeList();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate(const std::vector<std::string>& arguments);
    // Copies the application's current hint into the status bar.
    void ShowHint();
    // Puts `text` in the status bar, after the note that the window closes when the batch is done
    // while a close waits for that.
    void ShowStatusText(const QString& text);
    // Appends dropped files to the queue and has them decoded; nothing happens for an empty list.
    void WMDropFiles(const std::vector<std::string>& names);
    // Appends files to the queue: each item shows its name and keeps its bytes, which are what is
    // decoded.
    void AddToQueue(const std::vector<std::string>& names);
    std::string QueuedName(int row) const;
    // What a close runs first: saves the settings. False, after the error box, when they could not be
    // saved; the close must not go on then. After one such failure the next close goes on even when
    // its save fails too.
    bool FormClose();
    // Places the window and fills the directory settings from the settings file; anything missing or
    // unusable gives its default (see SettingsStore::Load).
    void LoadSettings();
    // Writes the window's position and the directory settings; throws when the file cannot be written,
    // after writing the values before the one that failed (see SettingsStore::Save).
    void SaveSettings();
    void PostDecodeList();
    void SetOpenEnabled(bool enabled);
    void AlignBars();
    // The local files among `urls` (a drop's or a dialog's), as bytes.
    static std::vector<std::string> LocalFiles(const QList<QUrl>& urls);
    static std::vector<std::string> LocalFiles(const QMimeData* data);
    // Runs a handler; an error it does not catch itself ends it and shows the program's error box.
    void Guarded(const std::function<void()>& handler);
    // The program's error box: the error's text and a full stop, then `more` on lines of its own when
    // given, the error icon, the program's title.
    void ShowErrorBox(const std::exception& error, const QString& more = {});

    std::unique_ptr<Ui::UUeAppForm> m_ui;
    // The gauge and the time labels, which take a run's progress a frame at a time.
    std::unique_ptr<ProgressDisplay> m_progress;
    FramePacer m_framePacer;
    ShellEnv m_env;
    DirectorySettings& m_settings;
    HelpViewer* m_help = nullptr;
    QDialog* m_aboutBox = nullptr;
    QDialog* m_optionsDialog = nullptr;
    // The application's current hint: the long hint of the highlighted menu item or control.
    QString m_currentHint;
    // The status bar's text without the closing note.
    QString m_statusText;
    bool m_decoding = false;
    bool m_decodePosted = false;
    // The files of the batch that runs (its queue, and what is dropped while it runs): no member may
    // replace one of them.
    DecodeBatch m_batch;
    // A close came during a batch and saved; the window closes when the batch ends.
    bool m_closeHeld = false;
    // The close held back by a batch has run its save already.
    bool m_closeSaved = false;
    // A close could not save the settings; the next one quits even if it cannot either.
    bool m_saveOnCloseFailed = false;
};

}  // namespace quenbrix
