// HelpViewer: a window that shows the topics of a help file (see help_file.h) by context number. It
// reports a missing or damaged help file, and a missing topic, on its own page. Its Close button,
// Escape and Ctrl+W close it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/help_file.h"

namespace Ui {
class HelpViewer;
}

namespace quenbrix {

// The topic that the Contents button shows.
inline constexpr int kHelpContentsContext = 1000;
// The topic on the options dialog, which its Help button shows.
inline constexpr int kHelpOptionsContext = 1050;

class HelpViewer final : public QWidget {
    Q_OBJECT
public:
    // `helpFile` names the help file, as the bytes of its name; a name without a "/" is looked up in
    // the executable's directory.
    explicit HelpViewer(std::string helpFile, QWidget* parent = nullptr);
    ~HelpViewer() override;

    // Reads the help file afresh, shows the topic of `context` (or the reason why it cannot) and brings
    // the window to the front; a window that was closed opens beside its parent window (see
    // PlaceBeside), so that it covers as little of it as the screen allows.
    //
    // Asked from a modal dialog (`modalOwner`), the viewer belongs to that dialog for as long as the
    // dialog is shown, so that the user can read, scroll and close it while the dialog waits; once the
    // dialog is hidden it belongs to its parent window again.
    void ShowTopic(int context, QWidget* modalOwner = nullptr);

    // The full path of the help file that ShowTopic reads, as bytes.
    const std::string& HelpFilePath() const { return m_path; }
    // The context number on show, or -1 when the window shows a failure instead.
    int CurrentContext() const { return m_current; }
    // The shown page as plain text.
    QString PageText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceBesideParent();
    // Makes `owner`'s window (the parent window when null) the one that the viewer stands for.
    void BelongTo(QWidget* owner);
    void OpenLink(const QUrl& link);
    void GoBack();
    void ShowPage(int context, bool remember);
    void ShowFailure(const QString& text);

    std::unique_ptr<Ui::HelpViewer> m_ui;
    std::string m_path;
    // The modal dialog the viewer belongs to while it is shown, or null.
    QPointer<QWidget> m_modalOwner;
    HelpFile m_file;
    int m_current = -1;
    std::vector<int> m_history;
};

}  // namespace quenbrix
