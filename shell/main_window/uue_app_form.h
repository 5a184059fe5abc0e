// TUUeAppForm: the main window. It shows the file queue, the status list, the gauge, the two time labels
// and the status bar, offers the commands (open, preferences, exit, help, about), and carries out the
// decode run's view operations on its widgets. The decoding itself is the engine's.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dialogs/dialog_host.h"
#include "directory_settings.h"
#include "ini_file.h"
#include "io/file_system.h"
#include "main_window/batch_results.h"
#include "main_window/frame_pacer.h"
#include "platform/desktop.h"
#include "platform/executable_paths.h"
#include "platform/program_locations.h"
#include "postings/assembled_input.h"
#include "postings/part_index.h"
#include "postings/posting_plan.h"
#include "run/clock.h"
#include "run/decode_batch.h"
#include "run/decode_view.h"
#include "settings_store.h"

namespace Ui {
class UUeAppForm;
}
class QLabel;
class QListWidgetItem;
class QMimeData;

namespace quenbrix {

class HelpViewer;
class Outline;
class ProgressDisplay;
class ResultsView;

// The program's help file, looked up beside the executable.
inline constexpr char kHelpFileName[] = "QUENBRIX.HLP";

// What the shell needs from outside; tests replace every part.
struct ShellEnv {
    DialogHost& dialogs;
    Clock& clock;
    FileSystem& files;
    // What the settings file is read and written through.
    IniFileSystem& iniFiles;
    // Where the results view's Open File and Open Folder go.
    Desktop& desktop;
    // The help file, as the bytes that name it; a name without a "/" is looked up beside the
    // executable.
    std::string helpFile = kHelpFileName;
    // The settings file's full path (see IniFileName in ini_file.h).
    std::string iniFileName;
    // What StartDir's default stands for (see StartDirectoryFor).
    DefaultStartDirectory startDirectory{ExecutableDirectory(), false};
};

// The save dialog's fixed title.
inline constexpr char kSaveDialogTitle[] = "File Exists, select name to save file as:";
// The open dialog's filter: UUE files first (uuencode's base64 members among them), then mail and
// news files (which carry the encoded data between their own lines, or as attachments), then yEnc and
// XX files, then everything.
inline constexpr char kOpenFilter[] =
    "UUE files (*.uue *.uu *.b64)|*.uue *.uu *.b64"
    "|Mail and news files (*.eml *.txt *.mbox *.mbx *.msg *.nws)|*.eml *.txt *.mbox *.mbx *.msg *.nws"
    "|yEnc and XX files (*.yenc *.ync *.xxe)|*.yenc *.ync *.xxe"
    "|All files (*)|*";
// What the empty queue shows.
inline constexpr char kEmptyQueueHint[] = "Drop uuencoded files here or use File, Open...";
// What the status list's first line of each input says before the input's name.
inline constexpr char kInputLinePrefix[] = "Input: ";
// What the status bar shows, before the run's own text, once a close waits for the batch to end.
inline constexpr char kClosingAfterBatch[] = "Will close when the batch is done.";
// What the error box adds when a close could not save the settings.
inline constexpr char kCloseAgainQuits[] = "Close the window again to quit without saving the settings.";

class TUUeAppForm final : public QMainWindow, public DecodeView {
    Q_OBJECT
public:
    // Builds the window hidden (FormCreate): sizes, drop target, `arguments` (file names as bytes)
    // queued with a decode of the queue posted for when the event loop runs, and last the settings
    // loaded from env.iniFileName into the window's position (moved onto a screen when it is off every
    // one), `settings` and `output`, which must outlive the window.
    TUUeAppForm(const ShellEnv& env, DirectorySettings& settings, OutputChoices& output,
                const std::vector<std::string>& arguments, QWidget* parent = nullptr);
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
    // The save dialog, with its fixed title.
    std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) override;
    // The question "NAME exists." (see DialogHost::AskExistingFile); Save as... leads to the save
    // dialog, and cancelling that asks again. An answer given for the rest of the batch is given again,
    // without the question, to every later one of the batch (Save as... then shows the save dialog at
    // once, and a cancel skips).
    ExistingFileAnswer AskExistingFile(std::string_view filter, std::string_view path,
                                       std::string_view renamed) override;
    // A message box, and the same text as a line of the status list.
    void ShowMessage(std::string_view text) override;
    // A notice goes to the status list.
    void ShowNotice(std::string_view text) override;
    // Noted for the results view and the status bar's summary.
    void MemberWritten(std::string_view path, std::int64_t bytes) override;
    void ProcessMessages() override;
    void RestoreIfMinimised() override;
    // True once Stop was given during the batch.
    bool StopRequested() override { return m_stopRequested; }

    // Decodes one input file into the directory that DeCodeToDir names, named and written as the
    // output choices say. Its block in the status list starts with a line that names it; when it is
    // done, the status bar says what it wrote and how many problems it met.
    void UUDecode(const std::string& fileName);
    // The same for a run of a plan (a posting put together, or what an input holds besides its parts),
    // its notices last in its block; a run that decodes nothing has its notices alone.
    void UUDecode(PlannedRun& run);

    // True while a batch of queued files is being decoded.
    bool IsDecoding() const { return m_decoding; }
    HelpViewer& Help() { return *m_help; }
    ResultsView& Results() { return *m_resultsView; }
    // What the last batch did (the running one's so far).
    const BatchResults& LastBatch() const { return m_results; }

public slots:
    // File, Open...: replaces the queue with the chosen files and decodes them; a cancel changes nothing.
    void OpenItemClick();
    // File, Stop; Escape; the Stop button, while a batch runs: the run stops at its next turn (the
    // member it was writing is removed) and the batch ends with it; the files after it stay queued.
    void StopItemClick();
    // Delete in the queue: removes the chosen files from it, but never the one being decoded.
    void RemoveQueuedClick();
    // File, Preferences...
    void Preferences1Click();
    // File, Exit; Alt+X; the Exit button.
    void ExitItemClick();
    // File, Results...; the status bar's link at the end of a batch: the results view, brought up to date.
    void ResultsItemClick();
    // Help, Contents: the help viewer at the contents topic.
    void Contents1Click();
    // Help, About...
    void About1Click();
    // Decodes the queue's first file and removes it, until the queue is empty; the status list and the
    // results are cleared once, before the first. A file that holds parts of split postings takes the
    // queued files that hold their other parts with it: the postings are put together and decoded,
    // and all these files leave the queue together. At the end the status bar sums up the batch and
    // offers its results. Does nothing while a batch runs: that batch takes whatever is appended
    // meanwhile.
    void WMDecodeList();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate(const std::vector<std::string>& arguments);
    // How a line of the status list looks.
    enum class LineKind { Plain, Input, Problem };
    void AddStatusLine(const QString& text, LineKind kind);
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
    // The parts of split postings that the queued file `row` holds; looked through once a batch.
    const std::vector<IndexedPart>& PartsOf(int row);
    // Decodes the queue's first file, with the queued files that hold the other parts of its postings,
    // and takes them out of the queue.
    void DecodeFirstQueued();
    // What a close runs first: saves the settings. False, after the error box, when they could not be
    // saved; the close must not go on then. After one such failure the next close goes on even when
    // its save fails too.
    bool FormClose();
    // Places the window and fills the directory settings from the settings file; anything missing or
    // unusable gives its default (see SettingsStore::Load).
    void LoadSettings();
    // Writes the window's position and the directory settings in one replacement of the file; throws
    // when the file cannot be written, which then stays as it was (see SettingsStore::Save).
    void SaveSettings();
    void PostDecodeList();
    // Open is offered between batches, Stop during one.
    void SetDecodingCommands(bool decoding);
    // The tool bar and the status bar span the client area; whatever the window has beyond its default
    // size goes to the lists (in the ratio of their default widths) and the gauge, and the labels keep
    // their places below the lists. A window smaller than its default cuts the layout off instead.
    void LayOut();
    // Moves the window onto the nearest screen when too little of it lies on any (see OntoScreens).
    void KeepOnAScreen();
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
    OutputChoices& m_output;
    HelpViewer* m_help = nullptr;
    ResultsView* m_resultsView = nullptr;
    // The status bar's link to the results view, shown once a batch is done.
    QLabel* m_resultsLink = nullptr;
    BatchResults m_results;
    // The answer to the question about an existing file that the user gave for the rest of the batch.
    std::optional<ExistingFileAnswer::Action> m_existingForTheBatch;
    // Marks the queue while files are dragged over the window.
    Outline* m_dropOutline = nullptr;
    // The window's outer size and its widgets' places at its default size.
    QSize m_defaultOuter;
    QHash<const QWidget*, QRect> m_laidOut;
    QDialog* m_aboutBox = nullptr;
    QDialog* m_optionsDialog = nullptr;
    // The application's current hint: the long hint of the highlighted menu item or control.
    QString m_currentHint;
    // The status bar's text without the closing note.
    QString m_statusText;
    // The looks of the status list's lines that name an input (a font) and tell of a problem (an icon).
    QVariant m_inputLineFont;
    QVariant m_problemLineIcon;
    bool m_decoding = false;
    bool m_stopRequested = false;
    bool m_decodePosted = false;

    // The files of the batch that runs (its queue, and what is dropped while it runs): no member may
    // replace one of them.
    DecodeBatch m_batch;
    // What the batch's queued files hold of split postings, by name; postings put together are read
    // through m_assembled.
    std::unordered_map<std::string, std::vector<IndexedPart>> m_queuedParts;
    AssembledInputs m_assembled;
    // The queued files being decoded together, which Delete leaves alone.
    std::vector<QListWidgetItem*> m_taking;

    // How far closing the window has come.
    enum class Closing {
        // No close has come yet.
        No,
        // A close could not save the settings; the next one quits even if it cannot either.
        AfterFailedSave,
        // A close came during a batch and saved; the window closes when the batch ends.
        AfterBatch,
        // Saved; the next close ends the window without saving again.
        Now,
    };
    Closing m_closing = Closing::No;
};

}  // namespace quenbrix
