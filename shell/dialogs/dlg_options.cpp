#include "dialogs/dlg_options.h"

#include <QFile>
#include <QFocusEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QStyle>

#include "dialogs/help_viewer.h"
#include "platform/executable_paths.h"
#include "platform/file_name_bytes.h"
#include "ui_dlg_options.h"

namespace quenbrix {

namespace {

// Focus moves that the user makes from one control to another; a window that loses the focus, or a
// context menu that takes it for a moment, is no leaving of the box.
bool LeavesForAnotherControl(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
}

}  // namespace

bool DirExists(FileSystem& files, const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string dir = path;
    if (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return files.Lookup(dir, true) == EntryKind::Directory;
}

TDlgOptions::TDlgOptions(DirectorySettings& settings, OutputChoices& output, DialogHost& dialogs,
                         FileSystem& files, DefaultStartDirectory startDirectory, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::DlgOptions>()),
      m_settings(settings),
      m_output(output),
      m_dialogs(dialogs),
      m_files(files),
      m_startDirectory(std::move(startDirectory)) {
    m_ui->setupUi(this);
    if (m_startDirectory.home) {
        // The settings live with the user, and so does the default start: the box says which.
        m_ui->cb_StartupDefault->setText(QString::fromUtf8(kStartupInHome));
    }
    QFont bold = font();
    bold.setPixelSize(11);
    setFont(bold);
    m_ui->OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_ui->CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_ui->HelpBtn->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    for (const auto& [choice, text] : kExistingFileChoices) {
        m_ui->ExistingFileCombo->addItem(QString::fromUtf8(text), static_cast<int>(choice));
    }

    // toggled, not clicked: a state that the program sets runs the handler as a user's click does.
    connect(m_ui->cb_StartupDefault, &QCheckBox::toggled, this, &TDlgOptions::cb_StartupDefaultClick);
    connect(m_ui->cb_OutputDefault, &QCheckBox::toggled, this, &TDlgOptions::cb_OutputDefaultClick);
    connect(m_ui->OKBtn, &QPushButton::clicked, this, &TDlgOptions::OKBtnClick);
    const auto showHelp = [this] {
        if (m_help != nullptr) {
            m_help->ShowTopic(kHelpOptionsContext, this);
        }
    };
    connect(m_ui->HelpBtn, &QPushButton::clicked, this, showHelp);
    // The key that asks for help everywhere else; the window's own F1 waits while the dialog is up.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, showHelp);
    m_ui->sle_startupdir->installEventFilter(this);
    m_ui->sle_OutputDir->installEventFilter(this);
    m_ui->cb_StartupDefault->setFocus();
}

TDlgOptions::~TDlgOptions() = default;

void TDlgOptions::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TDlgOptions::FormShow() {
    const bool startDefault = m_settings.StartsInExecutableDirectory();
    m_ui->cb_StartupDefault->setChecked(startDefault);
    SetDirectory(m_ui->sle_startupdir, startDefault ? m_startDirectory.path : m_settings.StartDir);
    m_ui->sle_startupdir->setEnabled(!startDefault);

    const bool outputDefault = m_settings.DecodesBesideInput();
    m_ui->cb_OutputDefault->setChecked(outputDefault);
    SetDirectory(m_ui->sle_OutputDir,
                 outputDefault ? std::string(kInputDirectoryText) : m_settings.DeCodeToDir);
    m_ui->sle_OutputDir->setEnabled(!outputDefault);

    m_ui->cb_KeepLongNames->setChecked(m_output.KeepLongNames);
    m_ui->cb_IncompleteYenc->setChecked(m_output.IncompleteYenc);
    m_ui->ExistingFileCombo->setCurrentIndex(
        m_ui->ExistingFileCombo->findData(static_cast<int>(m_output.ExistingFiles)));
}

void TDlgOptions::cb_StartupDefaultClick() {
    if (m_ui->cb_StartupDefault->isChecked()) {
        SetDirectory(m_ui->sle_startupdir, m_startDirectory.path);
        m_ui->sle_startupdir->setEnabled(false);
    } else {
        // Keeps the default's directory, ready to be edited.
        m_ui->sle_startupdir->setEnabled(true);
    }
}

void TDlgOptions::cb_OutputDefaultClick() {
    if (m_ui->cb_OutputDefault->isChecked()) {
        SetDirectory(m_ui->sle_OutputDir, kInputDirectoryText);
        m_ui->sle_OutputDir->setEnabled(false);
    } else {
        SetDirectory(m_ui->sle_OutputDir, {});
        m_ui->sle_OutputDir->setEnabled(true);
    }
}

bool TDlgOptions::eventFilter(QObject* watched, QEvent* event) {
    QLineEdit* box = watched == m_ui->sle_startupdir  ? m_ui->sle_startupdir
                     : watched == m_ui->sle_OutputDir ? m_ui->sle_OutputDir
                                                      : nullptr;
    if (box != nullptr && event->type() == QEvent::FocusOut &&
        LeavesForAnotherControl(static_cast<QFocusEvent*>(event)->reason())) {
        // Run once the focus has settled, so that a failed test can put it back into the box. A click
        // on OK has run OK's own test by then, which leaves nothing for this one to report twice.
        QMetaObject::invokeMethod(
            this,
            box == m_ui->sle_startupdir ? &TDlgOptions::sle_startupdirExit : &TDlgOptions::sle_OutputDirExit,
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TDlgOptions::sle_startupdirExit() {
    LeaveCheck(m_ui->sle_startupdir);
}

void TDlgOptions::sle_OutputDirExit() {
    LeaveCheck(m_ui->sle_OutputDir);
}

void TDlgOptions::LeaveCheck(QLineEdit* box) {
    // Only a text that the user changed since the program last set it is tested.
    if (isVisible() && box->isModified()) {
        CompleteAndTest(box);
    }
}

bool TDlgOptions::CompleteAndTest(QLineEdit* box) {
    QString text = box->text();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('/'))) {
        text += QLatin1Char('/');
        box->setText(text);
    }
    // Tested now: a leave check still queued behind a click on OK has nothing left to report, also
    // for a text that already ended in "/" and so was not set again.
    box->setModified(false);
    if (DirExists(m_files, Directory(box))) {
        return true;
    }
    m_dialogs.ShowMessage(ExecutableFileName(), QString::fromUtf8(kNoSuchDirectory));
    box->setFocus();
    return false;
}

void TDlgOptions::OKBtnClick() {
    const bool startDefault = m_ui->cb_StartupDefault->isChecked();
    const bool outputDefault = m_ui->cb_OutputDefault->isChecked();
    if ((!startDefault && !CompleteAndTest(m_ui->sle_startupdir)) ||
        (!outputDefault && !CompleteAndTest(m_ui->sle_OutputDir))) {
        return;
    }
    m_settings.StartDir = startDefault ? std::string(kDefaultDirSetting) : Directory(m_ui->sle_startupdir);
    m_settings.DeCodeToDir = outputDefault ? std::string(kDefaultDirSetting) : Directory(m_ui->sle_OutputDir);
    m_output.KeepLongNames = m_ui->cb_KeepLongNames->isChecked();
    m_output.IncompleteYenc = m_ui->cb_IncompleteYenc->isChecked();
    m_output.ExistingFiles = static_cast<ExistingFileChoice>(m_ui->ExistingFileCombo->currentData().toInt());
    accept();
}

void TDlgOptions::SetDirectory(QLineEdit* box, std::string_view directory) {
    std::string& shown = box == m_ui->sle_startupdir ? m_startShown : m_outputShown;
    shown = directory;
    box->setText(ShownText(shown));
}

std::string TDlgOptions::Directory(const QLineEdit* box) const {
    const std::string& shown = box == m_ui->sle_startupdir ? m_startShown : m_outputShown;
    return KeepShownBytes(QFile::encodeName(box->text()).toStdString(), shown);
}

}  // namespace quenbrix
