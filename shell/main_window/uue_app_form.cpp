#include "main_window/uue_app_form.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "dialogs/help_viewer.h"
#include "dialogs/outer_size.h"
#include "dialogs/place_beside.h"
#include "dialogs/results_view.h"
#include "io/path_parts.h"
#include "main_window/empty_list_hint.h"
#include "main_window/expand_directories.h"
#include "main_window/gauge.h"
#include "main_window/lines_fit_width.h"
#include "main_window/newest_item_in_view.h"
#include "main_window/outline.h"
#include "main_window/progress_display.h"
#include "platform/executable_paths.h"
#include "platform/file_name_bytes.h"
#include "platform/program_title.h"
#include "run/uu_decode.h"
#include "settings_store.h"
#include "ui_uue_app_form.h"

namespace quenbrix {

namespace {

// A file dialog reads a relative name against a directory of its own choosing, not the current one: the
// member would go, and an entry standing there would be replaced, where the user was not shown. So the
// dialog is given the name the run itself would create.
std::string AbsoluteFileName(std::string_view name) {
    if (name.starts_with('/')) {
        return std::string(name);
    }
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) {
        return std::string(name);
    }
    std::string absolute = here;
    std::free(here);
    if (!absolute.ends_with('/')) {
        absolute += '/';
    }
    return absolute + std::string(name);
}

// Hints in the "short|long" form: the short part is the tooltip, the long part goes to the status bar.
constexpr char kOpenBtnHint[] = "Open|";
constexpr char kStopBtnHint[] = "Stop|";
constexpr char kExitBtnHint[] = "Exit|";

QString ShortHint(const QString& hint) {
    return hint.section(QLatin1Char('|'), 0, 0);
}

QString LongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void SetPixelFont(QWidget* widget, int pixels) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

// How a run names and writes members, from the user's choices.
DecodeOptions RunOptions(const OutputChoices& output) {
    DecodeOptions options;
    options.longNames = output.KeepLongNames;
    switch (output.ExistingFiles) {
        case ExistingFileChoice::Replace:
            options.existing = ExistingOutput::Replace;
            break;
        case ExistingFileChoice::Rename:
            options.existing = ExistingOutput::Rename;
            break;
        case ExistingFileChoice::Skip:
            options.existing = ExistingOutput::Skip;
            break;
        case ExistingFileChoice::AskFirst:
            options.existing = ExistingOutput::Ask;
            break;
    }
    return options;
}

QIcon Glyph(const QString& name) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(name), QSize(20, 20), QIcon::Normal);
    icon.addFile(QStringLiteral(":/icons/%1-disabled.png").arg(name), QSize(20, 20), QIcon::Disabled);
    return icon;
}

// A line of the status list. A batch adds thousands: each keeps only its text and answers for the rest,
// its tooltip being its whole text (the list is narrow) and its look (the bold font of the line that
// names an input, the warning sign of a problem) one that all such lines share.
class StatusLine final : public QListWidgetItem {
public:
    // `look` is what the line answers for `lookRole` (Qt::FontRole or Qt::DecorationRole); a plain line
    // passes Qt::DisplayRole and nothing.
    StatusLine(const QString& text, int lookRole, QVariant look)
        : QListWidgetItem(text), m_lookRole(lookRole), m_look(std::move(look)) {}

    QVariant data(int role) const override {
        if (role == Qt::ToolTipRole) {
            return QListWidgetItem::data(Qt::DisplayRole);
        }
        if (role == m_lookRole && m_look.isValid()) {
            return m_look;
        }
        return QListWidgetItem::data(role);
    }

private:
    const int m_lookRole;
    const QVariant m_look;
};

}  // namespace

TUUeAppForm::TUUeAppForm(const ShellEnv& env, DirectorySettings& settings, OutputChoices& output,
                         const std::vector<std::string>& arguments, QWidget* parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui::UUeAppForm>()),
      m_env(env),
      m_settings(settings),
      m_output(output),
      m_assembled(m_env.files, *this) {
    m_ui->setupUi(this);
    SetPixelFont(this, 13);
    SetPixelFont(m_ui->Lb_FilestoProcess, 12);
    SetPixelFont(m_ui->lb_Status, 12);
    SetPixelFont(m_ui->StatusBar, 12);

    // The separator of the File menu, named like every other part of the menu.
    m_ui->FileMenu->insertSeparator(m_ui->ExitItem)->setObjectName(QStringLiteral("N1"));
    m_ui->OpenBtn->setIcon(Glyph(QStringLiteral("open")));
    m_ui->StopBtn->setIcon(Glyph(QStringLiteral("stop")));
    m_ui->ExitBtn->setIcon(Glyph(QStringLiteral("exit")));
    m_ui->OpenBtn->setToolTip(ShortHint(kOpenBtnHint));
    m_ui->OpenBtn->setStatusTip(LongHint(kOpenBtnHint));
    m_ui->StopBtn->setToolTip(ShortHint(kStopBtnHint));
    m_ui->StopBtn->setStatusTip(LongHint(kStopBtnHint));
    m_ui->ExitBtn->setToolTip(ShortHint(kExitBtnHint));
    m_ui->ExitBtn->setStatusTip(LongHint(kExitBtnHint));

    connect(m_ui->OpenItem, &QAction::triggered, this, &TUUeAppForm::OpenItemClick);
    connect(m_ui->OpenBtn, &QToolButton::clicked, this, &TUUeAppForm::OpenItemClick);
    connect(m_ui->StopItem, &QAction::triggered, this, &TUUeAppForm::StopItemClick);
    connect(m_ui->StopBtn, &QToolButton::clicked, this, &TUUeAppForm::StopItemClick);
    connect(m_ui->ResultsItem, &QAction::triggered, this, &TUUeAppForm::ResultsItemClick);
    auto* remove =
        new QShortcut(QKeySequence::Delete, m_ui->Lb_FilestoProcess, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &TUUeAppForm::RemoveQueuedClick);
    SetDecodingCommands(false);
    connect(m_ui->PReferences1, &QAction::triggered, this, &TUUeAppForm::Preferences1Click);
    connect(m_ui->ExitItem, &QAction::triggered, this, &TUUeAppForm::ExitItemClick);
    connect(m_ui->ExitBtn, &QToolButton::clicked, this, &TUUeAppForm::ExitItemClick);
    connect(m_ui->Contents1, &QAction::triggered, this, &TUUeAppForm::Contents1Click);
    connect(m_ui->About1, &QAction::triggered, this, &TUUeAppForm::About1Click);

    m_progress =
        std::make_unique<ProgressDisplay>(*m_ui->GaugeProcess, *m_ui->lb_elapsed, *m_ui->lb_estimated);
    m_help = new HelpViewer(m_env.helpFile, this);
    m_resultsView = new ResultsView(m_env.desktop, this);
    // At the status bar's right end, where the summary of a batch does not reach.
    m_resultsLink = new QLabel(QStringLiteral("<a href=\"results\">Results...</a>"), m_ui->StatusBar);
    m_resultsLink->setObjectName(QStringLiteral("ResultsLink"));
    m_resultsLink->setAccessibleName(QStringLiteral("Results"));
    m_resultsLink->setTextFormat(Qt::RichText);
    m_resultsLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_resultsLink->setFont(m_ui->StatusBar->font());
    m_resultsLink->adjustSize();
    m_resultsLink->hide();
    connect(m_resultsLink, &QLabel::linkActivated, this, &TUUeAppForm::ResultsItemClick);
    FitLinesToWidth(*m_ui->lb_Status);
    // The warning sign of a problem's line fits the line's height.
    m_ui->lb_Status->setIconSize(QSize(12, 12));
    QFont bold = m_ui->lb_Status->font();
    bold.setBold(true);
    m_inputLineFont = bold;
    m_problemLineIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Which list the keys act on, and where dragged files will go.
    for (QWidget* list : std::initializer_list<QWidget*>{m_ui->Lb_FilestoProcess, m_ui->lb_Status}) {
        new Outline(*list, Outline::Shows::WhileFocused, 2, false);
    }
    m_dropOutline = new Outline(*m_ui->Lb_FilestoProcess, Outline::Shows::WhenAsked, 3, true);
    m_dropOutline->setObjectName(QStringLiteral("DropOutline"));
    for (const QWidget* widget : std::initializer_list<const QWidget*>{
             m_ui->Lb_FilestoProcess, m_ui->Panel2, m_ui->lb_Status, m_ui->Label1, m_ui->lb_elapsed,
             m_ui->Label2, m_ui->lb_estimated, m_ui->Panel1, m_ui->GaugeProcess}) {
        m_laidOut.insert(widget, widget->geometry());
    }
    m_ui->ClientArea->installEventFilter(this);
    m_ui->SpeedPanel->setFocus();
    FormCreate(arguments);
}

TUUeAppForm::~TUUeAppForm() = default;

void TUUeAppForm::FormCreate(const std::vector<std::string>& arguments) {
    // The hint handler is event(), which takes every status tip that reaches the window.
    const QFontMetrics metrics(font());
    for (QLabel* label : {m_ui->lb_elapsed, m_ui->lb_estimated, m_ui->Label1, m_ui->Label2}) {
        label->resize(metrics.horizontalAdvance(label->text()) + 10, label->height());
    }
    m_defaultOuter = QSize(m_ui->Panel2->x() + m_ui->Panel2->width() + 35,
                           m_ui->Panel1->y() + m_ui->Panel1->height() + 25 + m_ui->StatusBar->height() + 45);
    new OuterSize(*this, m_defaultOuter);

    setAcceptDrops(true);
    new EmptyListHint(*m_ui->Lb_FilestoProcess, QString::fromUtf8(kEmptyQueueHint));
    KeepNewestItemInView(*m_ui->lb_Status);
    if (!arguments.empty()) {
        AddToQueue(arguments);
        PostDecodeList();
    }
    LoadSettings();
}

// ---- the settings file ----

void TUUeAppForm::LoadSettings() {
    const StoredSettings stored = SettingsStore(m_env.iniFileName, m_env.iniFiles).Load();
    move(stored.Position.Left, stored.Position.Top);
    KeepOnAScreen();
    m_settings = stored.Directories;
    m_output = stored.Output;
}

void TUUeAppForm::SaveSettings() {
    SettingsStore(m_env.iniFileName, m_env.iniFiles).Save({{pos().y(), pos().x()}, m_settings, m_output});
}

// ---- DecodeView ----

void TUUeAppForm::AppendStatusLine(std::string_view line) {
    AddStatusLine(ShownText(line), LineKind::Plain);
}

void TUUeAppForm::AddStatusLine(const QString& text, LineKind kind) {
    // The statistics follow the last progress step: the gauge must not lag behind them.
    m_progress->Show();
    switch (kind) {
        case LineKind::Plain:
            m_ui->lb_Status->addItem(new StatusLine(text, Qt::DisplayRole, {}));
            break;
        case LineKind::Input:
            m_ui->lb_Status->addItem(new StatusLine(text, Qt::FontRole, m_inputLineFont));
            break;
        case LineKind::Problem:
            m_ui->lb_Status->addItem(new StatusLine(text, Qt::DecorationRole, m_problemLineIcon));
            break;
    }
}

void TUUeAppForm::SetStatusText(std::string_view text) {
    ShowStatusText(ShownText(text));
}

void TUUeAppForm::SetGaugeMaximum(std::int64_t maximum) {
    m_progress->SetMaximum(maximum);
}

std::int64_t TUUeAppForm::GaugeMaximum() const {
    return m_progress->Maximum();
}

void TUUeAppForm::SetGaugePosition(std::int64_t position) {
    m_progress->SetPosition(position);
}

void TUUeAppForm::SetElapsedTime(std::int64_t nanos) {
    m_progress->SetElapsed(nanos);
}

void TUUeAppForm::SetRemainingTime(std::int64_t nanos) {
    m_progress->SetRemaining(nanos);
}

void TUUeAppForm::SetBytesRead(std::int64_t bytes) {
    m_progress->SetBytesRead(bytes);
}

std::optional<std::string> TUUeAppForm::AskSaveName(std::string_view filter, std::string_view proposal) {
    m_progress->Show();
    const std::string shown = AbsoluteFileName(proposal);
    const std::optional<QUrl> chosen =
        m_env.dialogs.AskSaveName(QString::fromUtf8(kSaveDialogTitle), ShownText(filter), ShownText(shown));
    if (!chosen) {
        return std::nullopt;
    }
    // The proposal was shown as text; where the user kept it, its own bytes are the name.
    return KeepShownBytes(NameFromFileUrl(*chosen), shown);
}

ExistingFileAnswer TUUeAppForm::AskExistingFile(std::string_view filter, std::string_view path,
                                                std::string_view renamed) {
    using Action = ExistingFileAnswer::Action;
    m_progress->Show();
    const std::string shown = AbsoluteFileName(path);
    for (;;) {
        const bool asked = !m_existingForTheBatch;
        const ExistingFileReply reply =
            asked ? m_env.dialogs.AskExistingFile(
                        QString::fromUtf8(kProgramTitle), ShownText(FileNamePart(shown)) + " exists.",
                        "In " + ShownText(DirectoryPart(shown)), ShownText(FileNamePart(renamed)), this)
                  : ExistingFileReply{*m_existingForTheBatch, true};
        ExistingFileAnswer answer{reply.action, {}};
        if (reply.action == Action::SaveAs) {
            std::optional<std::string> name = AskSaveName(filter, path);
            if (!name) {
                if (asked) {
                    continue;  // back to the question, which offers Skip
                }
                return {};
            }
            answer.name = std::move(*name);
        }
        if (reply.forTheRest) {
            m_existingForTheBatch = reply.action;
        }
        return answer;
    }
}

void TUUeAppForm::ShowMessage(std::string_view text) {
    m_progress->Show();
    m_results.AddProblem(std::string(text));
    AddStatusLine(ShownText(text), LineKind::Problem);
    m_env.dialogs.ShowMessage(ExecutableFileName(), ShownText(text));
}

void TUUeAppForm::ShowNotice(std::string_view text) {
    m_results.AddProblem(std::string(text));
    AddStatusLine(ShownText(text), LineKind::Problem);
}

void TUUeAppForm::MemberWritten(std::string_view path, std::int64_t bytes) {
    // Made whole now, while the current directory is the one the run wrote against.
    m_results.AddFile(AbsoluteFileName(path), bytes);
}

void TUUeAppForm::ProcessMessages() {
    // The run offers a turn at every progress step and block; the window takes one a frame.
    if (m_framePacer.FrameDue()) {
        m_progress->Show();
        QCoreApplication::processEvents();
    }
}

void TUUeAppForm::RestoreIfMinimised() {
    if (isMinimized()) {
        showNormal();
    }
}

void TUUeAppForm::UUDecode(const std::string& fileName) {
    PlannedRun run;
    run.name = fileName;
    run.besideInput = fileName;
    UUDecode(run);
}

void TUUeAppForm::UUDecode(PlannedRun& run) {
    std::optional<std::string> outputDir =
        m_settings.DecodesBesideInput() ? std::nullopt : std::optional<std::string>(m_settings.DeCodeToDir);
    if (!outputDir && run.name != run.besideInput) {
        outputDir = DirectoryPart(run.besideInput);
    }
    m_results.BeginInput(run.name);
    AddStatusLine(ShownText(kInputLinePrefix + run.name), LineKind::Input);
    if (run.decode) {
        if (!run.pieces.empty()) {
            m_assembled.Assemble(run.name, std::move(run.pieces));
        }
        // Qualified: inside the window its own UUDecode, which hands the engine one queued file, hides it.
        quenbrix::UUDecode(run.name, outputDir, DecodeEnv{*this, m_env.clock, m_assembled, &m_batch},
                           RunOptions(m_output));
        m_assembled.Forget(run.name);
    }
    for (const std::string& notice : run.notices) {
        ShowNotice(notice);
    }
    const InputResult& done = m_results.Inputs().back();
    ShowStatusText(
        ShownText(FileNamePart(run.name)) + ": " +
        ResultsSummary(static_cast<int>(done.files.size()), static_cast<int>(done.problems.size())));
    if (m_resultsView->isVisible()) {
        m_resultsView->SetResults(m_results);
    }
}

// ---- commands ----

void TUUeAppForm::OpenItemClick() {
    Guarded([this] {
        if (m_decoding) {
            return;  // the command is disabled during a batch; a stray call must not nest one
        }
        // No dialog of Qt's can start in a directory whose name is not UTF-8 (see widget_dialog_host).
        const QString directory = ShownText(
            m_settings.StartsInExecutableDirectory() ? m_env.startDirectory.path : m_settings.StartDir);
        const std::vector<std::string> files =
            LocalFiles(m_env.dialogs.AskOpenFiles(directory, QString::fromUtf8(kOpenFilter)));
        if (files.empty()) {
            return;
        }
        m_ui->Lb_FilestoProcess->clear();
        AddToQueue(files);
        WMDecodeList();
    });
}

void TUUeAppForm::StopItemClick() {
    if (m_decoding) {
        m_stopRequested = true;
    }
}

void TUUeAppForm::RemoveQueuedClick() {
    // The file being decoded is the first one; the run holds it open.
    const int first = m_decoding ? 1 : 0;
    QListWidget* queue = m_ui->Lb_FilestoProcess;
    for (int row = queue->count() - 1; row >= first; --row) {
        QListWidgetItem* item = queue->item(row);
        if (item->isSelected() && std::find(m_taking.begin(), m_taking.end(), item) == m_taking.end()) {
            delete queue->takeItem(row);
        }
    }
}

void TUUeAppForm::Preferences1Click() {
    Guarded([this] {
        if (m_optionsDialog != nullptr) {
            m_env.dialogs.ShowModal(*m_optionsDialog);
        }
    });
}

void TUUeAppForm::ExitItemClick() {
    close();
}

void TUUeAppForm::ResultsItemClick() {
    Guarded([this] {
        m_resultsView->SetResults(m_results);
        m_resultsView->ShowBeside();
    });
}

void TUUeAppForm::Contents1Click() {
    Guarded([this] { m_help->ShowTopic(kHelpContentsContext); });
}

void TUUeAppForm::About1Click() {
    Guarded([this] {
        if (m_aboutBox != nullptr) {
            m_env.dialogs.ShowModal(*m_aboutBox);
        }
    });
}

// ---- the queue ----

void TUUeAppForm::PostDecodeList() {
    if (!m_decodePosted) {
        m_decodePosted = true;
        QMetaObject::invokeMethod(this, &TUUeAppForm::WMDecodeList, Qt::QueuedConnection);
    }
}

void TUUeAppForm::WMDecodeList() {
    m_decodePosted = false;
    if (m_decoding) {
        return;
    }
    m_decoding = true;
    m_stopRequested = false;
    // A nested batch would decode again the very file that this one is still writing.
    SetDecodingCommands(true);
    m_resultsLink->hide();
    Guarded([this] {
        m_ui->lb_Status->clear();
        m_results.Clear();
        m_existingForTheBatch.reset();
        for (int row = 0; row < m_ui->Lb_FilestoProcess->count(); ++row) {
            m_batch.AddInput(QueuedName(row));
        }
        while (m_ui->Lb_FilestoProcess->count() > 0 && !m_stopRequested) {
            DecodeFirstQueued();
        }
    });
    m_taking.clear();
    m_queuedParts.clear();
    m_batch = DecodeBatch();
    m_progress->Show();  // what the last run left, even one that an error cut short
    if (!m_results.Empty()) {
        const QString summary = ResultsSummary(m_results.FileCount(), m_results.ProblemCount());
        ShowStatusText(m_stopRequested ? QStringLiteral("Stopped: ") + summary : summary);
        m_resultsLink->show();
    }
    if (m_resultsView->isVisible()) {
        m_resultsView->SetResults(m_results);
    }
    SetDecodingCommands(false);
    m_decoding = false;
    m_stopRequested = false;
    if (m_closing == Closing::AfterBatch) {
        m_closing = Closing::Now;
        close();
    }
}

void TUUeAppForm::WMDropFiles(const std::vector<std::string>& names) {
    if (names.empty()) {
        return;  // only empty directories: no batch, and the last one's status lines stay
    }
    AddToQueue(names);
    // Posted rather than run here: the program that dropped the files waits until this handler returns.
    if (!m_decoding) {
        PostDecodeList();
    }
}

void TUUeAppForm::AddToQueue(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(ShownText(name));
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
        m_ui->Lb_FilestoProcess->addItem(item);
        m_batch.AddInput(name);
    }
}

std::string TUUeAppForm::QueuedName(int row) const {
    return m_ui->Lb_FilestoProcess->item(row)->data(Qt::UserRole).toByteArray().toStdString();
}

const std::vector<IndexedPart>& TUUeAppForm::PartsOf(int row) {
    const std::string name = QueuedName(row);
    auto found = m_queuedParts.find(name);
    if (found == m_queuedParts.end()) {
        std::vector<IndexedPart> parts;
        IndexInput(m_env.files, name, 0, parts, this);
        found = m_queuedParts.emplace(name, std::move(parts)).first;
    }
    return found->second;
}

void TUUeAppForm::DecodeFirstQueued() {
    QListWidget* queue = m_ui->Lb_FilestoProcess;
    const std::string first = QueuedName(0);
    if (!m_queuedParts.contains(first)) {
        // Looked through just before its run, which then reads the descriptor the look opened.
        std::vector<IndexedPart> parts;
        int opened = -1;
        IndexInput(m_env.files, first, 0, parts, this, &opened);
        m_assembled.Hold(first, opened);
        m_queuedParts.emplace(first, std::move(parts));
    }
    if (PartsOf(0).empty()) {
        UUDecode(first);
        m_assembled.Hold({}, -1);
        delete queue->takeItem(0);
        return;
    }
    m_assembled.Hold({}, -1);
    // The queued files that hold parts, as the inputs of one call; the first of them is the queue's.
    std::vector<std::string> paths;
    std::vector<QListWidgetItem*> items;
    std::vector<IndexedPart> parts;
    for (int row = 0; row < queue->count(); ++row) {
        const std::vector<IndexedPart>& held = PartsOf(row);
        for (IndexedPart part : held) {
            part.input = paths.size();
            parts.push_back(std::move(part));
        }
        if (!held.empty()) {
            paths.push_back(QueuedName(row));
            items.push_back(queue->item(row));
        }
    }
    const std::vector<Posting> postings =
        FindPostings(m_env.files, paths, parts, PostingOptions{.incomplete = m_output.IncompleteYenc});
    PlanStep step = std::move(PlanRuns(paths, postings).front());
    for (const std::size_t input : step.inputs) {
        m_taking.push_back(items[input]);
    }
    for (PlannedRun& run : step.runs) {
        if (m_stopRequested) {
            break;
        }
        UUDecode(run);
    }
    // They leave the queue together, also when Stop cut the runs short.
    for (QListWidgetItem* item : m_taking) {
        delete item;
    }
    m_taking.clear();
}

std::vector<std::string> TUUeAppForm::LocalFiles(const QList<QUrl>& urls) {
    std::vector<std::string> names;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            names.push_back(NameFromFileUrl(url));
        }
    }
    return names;
}

std::vector<std::string> TUUeAppForm::LocalFiles(const QMimeData* data) {
    return data == nullptr ? std::vector<std::string>() : LocalFiles(data->urls());
}

void TUUeAppForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).empty()) {
        event->acceptProposedAction();
        m_dropOutline->SetShown(true);
    }
}

void TUUeAppForm::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
    m_dropOutline->SetShown(false);
}

void TUUeAppForm::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalFiles(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void TUUeAppForm::dropEvent(QDropEvent* event) {
    m_dropOutline->SetShown(false);
    const std::vector<std::string> names = LocalFiles(event->mimeData());
    if (!names.empty()) {
        event->acceptProposedAction();
        Guarded([&] { WMDropFiles(ExpandDirectories(names)); });
    }
}

// ---- closing ----

bool TUUeAppForm::FormClose() {
    try {
        SaveSettings();
        return true;
    } catch (const std::exception& error) {
        // A settings file that can never be written must not keep the user from quitting: the save is
        // tried again at the next close, which then goes on whatever it gives.
        if (m_closing == Closing::AfterFailedSave) {
            return true;
        }
        m_closing = Closing::AfterFailedSave;
        ShowErrorBox(error, QString::fromUtf8(kCloseAgainQuits));
        return false;
    }
}

void TUUeAppForm::closeEvent(QCloseEvent* event) {
    if (m_closing == Closing::AfterBatch) {
        event->ignore();  // saved already; the window closes when the batch ends
        return;
    }
    if (m_closing != Closing::Now) {
        if (!FormClose()) {
            event->ignore();
            return;
        }
        if (m_decoding) {
            // The batch runs to its end with the window on show; then the window closes.
            m_closing = Closing::AfterBatch;
            ShowStatusText(m_statusText);
            event->ignore();
            return;
        }
    }
    m_help->close();
    m_resultsView->close();
    event->accept();
}

// ---- hints and layout ----

bool TUUeAppForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        const QString hint = static_cast<QStatusTipEvent*>(event)->tip();
        if (hint != m_currentHint) {
            m_currentHint = hint;
            ShowHint();
        }
        return true;
    }
    return QMainWindow::event(event);
}

void TUUeAppForm::ShowHint() {
    ShowStatusText(m_currentHint);
}

void TUUeAppForm::ShowStatusText(const QString& text) {
    m_statusText = text;
    QString shown = text;
    if (m_closing == Closing::AfterBatch) {
        // Without the note a held close gives no sign that the window is going to close.
        const QString note = QString::fromUtf8(kClosingAfterBatch);
        shown = text.isEmpty() ? note : note + QLatin1Char(' ') + text;
    }
    m_ui->StatusBar->setText(shown);
    // Named "Status bar" for screen readers, which then read what it says as its description.
    m_ui->StatusBar->setAccessibleDescription(shown);
}

bool TUUeAppForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->ClientArea && event->type() == QEvent::Resize) {
        LayOut();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TUUeAppForm::LayOut() {
    const QSize client = m_ui->ClientArea->size();
    m_ui->SpeedPanel->setGeometry(0, 0, client.width(), m_ui->SpeedPanel->height());
    const int barHeight = m_ui->StatusBar->height();
    m_ui->StatusBar->setGeometry(0, client.height() - barHeight, client.width(), barHeight);
    m_resultsLink->move(client.width() - m_resultsLink->width() - 6,
                        (barHeight - m_resultsLink->height()) / 2);

    const QSize added = (frameGeometry().size() - m_defaultOuter).expandedTo(QSize(0, 0));
    const QRect queue = m_laidOut.value(m_ui->Lb_FilestoProcess);
    const QRect status = m_laidOut.value(m_ui->Panel2);
    const int toQueue = added.width() * queue.width() / (queue.width() + status.width());
    const int down = added.height();
    m_ui->Lb_FilestoProcess->setGeometry(queue.adjusted(0, 0, toQueue, down));
    m_ui->Panel2->setGeometry(status.adjusted(toQueue, 0, added.width(), down));
    m_ui->lb_Status->setGeometry(
        m_laidOut.value(m_ui->lb_Status).adjusted(0, 0, added.width() - toQueue, down));
    // The labels take the widths of their texts; only their places follow.
    for (QWidget* label : {m_ui->Label1, m_ui->lb_elapsed}) {
        label->move(m_laidOut.value(label).topLeft() + QPoint(0, down));
    }
    for (QWidget* label : {m_ui->Label2, m_ui->lb_estimated}) {
        label->move(m_laidOut.value(label).topLeft() + QPoint(toQueue, down));
    }
    m_ui->Panel1->setGeometry(
        m_laidOut.value(m_ui->Panel1).translated(0, down).adjusted(0, 0, added.width(), 0));
    m_ui->GaugeProcess->setGeometry(m_laidOut.value(m_ui->GaugeProcess).adjusted(0, 0, added.width(), 0));
}

void TUUeAppForm::KeepOnAScreen() {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens << screen->availableGeometry();
    }
    move(OntoScreens(frameGeometry(), screens));
}

void TUUeAppForm::SetDecodingCommands(bool decoding) {
    m_ui->OpenItem->setEnabled(!decoding);
    m_ui->OpenBtn->setEnabled(!decoding);
    m_ui->StopItem->setEnabled(decoding);
    m_ui->StopBtn->setEnabled(decoding);
}

void TUUeAppForm::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowErrorBox(error);
    }
}

void TUUeAppForm::ShowErrorBox(const std::exception& error, const QString& more) {
    QString text = ShownText(error.what()) + '.';
    if (!more.isEmpty()) {
        text += QStringLiteral("\n\n") + more;
    }
    m_env.dialogs.ShowError(QString::fromUtf8(kProgramTitle), text);
}

}  // namespace quenbrix
