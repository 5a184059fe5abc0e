// ResultsView: a window that lists what a batch did, input by input: the files each input wrote, with
// their full paths and sizes, and the problems its run met. Open File and Open Folder (and a double
// click or Enter on a file) hand the chosen file, or the folder it is in, to the desktop. Its Close
// button, Escape and Ctrl+W close it.
#pragma once

#include <QWidget>
#include <memory>

#include "main_window/batch_results.h"
#include "platform/desktop.h"

namespace Ui {
class ResultsView;
}
class QTreeWidgetItem;

namespace quenbrix {

class ResultsView final : public QWidget {
    Q_OBJECT
public:
    ResultsView(Desktop& desktop, QWidget* parent = nullptr);
    ~ResultsView() override;

    // Shows `results` in place of what was shown; the list stays where it is on the screen.
    void SetResults(const BatchResults& results);
    // Shows the window and brings it to the front; a window that was closed opens beside its parent
    // window.
    void ShowBeside();

    // The chosen file's full path, as bytes; empty when no file is chosen.
    std::string ChosenFile() const;

private:
    void OpenChosen(bool folder);
    void UpdateButtons();

    std::unique_ptr<Ui::ResultsView> m_ui;
    Desktop& m_desktop;
};

}  // namespace quenbrix
