// TUUeAppForm: the main window. It shows the file queue, the status list, the gauge, the two time labels
// and the status bar, offers the commands (open, preferences, exit, help, about), and carries out the
// decode run's view operations on its widgets. The decoding itself is the engine's.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "clock.h"
#include "decode_view.h"
#include "dialog_host.h"
#include "directory_settings.h"
#include "file_system.h"

namespace Ui {
class UUeAppForm;
}
class QLabel;
class QMimeData;

namespace quenbrix {

class HelpViewer;

// The program's help file, looked up beside the executable.
inline constexpr char kHelpFileName[] = "QUENBRIX.HLP";

// What the shell needs from outside; tests replace every part.
struct ShellEnv {
    DialogHost& dialogs;
    Clock& clock;
    FileSystem& files;
    // The help file; a name without a "/" is looked up beside the executable.
    QString helpFile = QString::fromUtf8(kHelpFileName);
    // The settings file's full path (see IniFileName in ini_file.h).
    std::string iniFileName;
};

// The save dialog's fixed title.
inline constexpr char kSaveDialogTitle[] = "File Exists, select name to save file as:";
// The open dialog's filter.
inline constexpr char kOpenFilter[] = "UUE files (*.uue)|*.uue";

class TUUeAppForm final : public QMainWindow, public DecodeView {
    Q_OBJECT
public:
    // Builds the window hidden (FormCreate): sizes, drop target, `arguments` queued with a decode of the
    // queue posted for when the event loop runs, and last the settings loaded from env.iniFileName into
    // the window's position and `settings`, which must outlive the window.
    TUUeAppForm(const ShellEnv& env, DirectorySettings& settings, const QStringList& arguments,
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
    void SetElapsedText(std::string_view text) override;
    void SetRemainingText(std::string_view text) override;
    std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) override;
    void ShowMessage(std::string_view text) override;
    void ProcessMessages() override;
    void RestoreIfMinimised() override;

    // Decodes one input file into the directory that DeCodeToDir names.
    void UUDecode(const QString& fileName);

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
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    // Copies the application's current hint into the status bar.
    void ShowHint();
    // Appends dropped files to the queue and has them decoded.
    void WMDropFiles(const QStringList& names);
    // What a close runs first: saves the settings. False, after the error box, when they could not be
    // saved; the close must not go on then.
    bool FormClose();
    // Places the window and fills the directory settings from the settings file; anything missing or
    // unusable gives its default (see SettingsStore::Load).
    void LoadSettings();
    // Writes the window's position and the directory settings; throws when the file cannot be written,
    // after writing the values before the one that failed (see SettingsStore::Save).
    void SaveSettings();
    void PostDecodeList();
    void SetOpenEnabled(bool enabled);
    // Resizes the window so that, frame included, it measures `outer`.
    void SetOuterSize(QSize outer);
    void AlignBars();
    static void SetLabelText(QLabel* label, const QString& text);
    static QStringList LocalFiles(const QMimeData* data);
    // Runs a handler; an error it does not catch itself ends it and shows the program's error box.
    void Guarded(const std::function<void()>& handler);
    // The program's error box: the error's text and a full stop, the error icon, the program's title.
    void ShowErrorBox(const std::exception& error);

    std::unique_ptr<Ui::UUeAppForm> m_ui;
    ShellEnv m_env;
    DirectorySettings& m_settings;
    HelpViewer* m_help = nullptr;
    QDialog* m_aboutBox = nullptr;
    QDialog* m_optionsDialog = nullptr;
    // The application's current hint: the long hint of the highlighted menu item or control.
    QString m_currentHint;
    // The outer size that creation set, until the first showing has applied it with the frame known.
    QSize m_sizeAtCreation;
    bool m_decoding = false;
    bool m_decodePosted = false;
    // A close came during a batch and saved; the window closes when the batch ends.
    bool m_closeHeld = false;
    // The close held back by a batch has run its save already.
    bool m_closeSaved = false;
};

}  // namespace quenbrix
