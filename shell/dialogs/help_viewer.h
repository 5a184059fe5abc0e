// HelpViewer: a window that shows the topics of a help file (see help_file.h) by context number. It
// reports a missing or damaged help file, and a missing topic, on its own page. Its Close button,
// Escape and Ctrl+W close it.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "dialogs/help_file.h"

namespace Ui {
class HelpViewer;
}

namespace quenbrix {

// The topic that the Contents button shows.
inline constexpr int kHelpContentsContext = 1000;

class HelpViewer final : public QWidget {
    Q_OBJECT
public:
    // `helpFile` names the help file; a name without a "/" is looked up in the executable's directory.
    explicit HelpViewer(QString helpFile, QWidget* parent = nullptr);
    ~HelpViewer() override;

    // Reads the help file afresh, shows the topic of `context` (or the reason why it cannot) and brings
    // the window to the front; a window that was closed opens beside its parent window (see
    // PlaceBeside), so that it covers as little of it as the screen allows.
    void ShowTopic(int context);

    // The full path of the help file that ShowTopic reads.
    const QString& HelpFilePath() const { return m_path; }
    // The context number on show, or -1 when the window shows a failure instead.
    int CurrentContext() const { return m_current; }
    // The shown page as plain text.
    QString PageText() const;

private:
    void PlaceBesideParent();
    void OpenLink(const QUrl& link);
    void GoBack();
    void ShowPage(int context, bool remember);
    void ShowFailure(const QString& text);

    std::unique_ptr<Ui::HelpViewer> m_ui;
    QString m_path;
    HelpFile m_file;
    int m_current = -1;
    std::vector<int> m_history;
};

}  // namespace quenbrix
