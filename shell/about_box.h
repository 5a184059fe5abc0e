// TAboutBox: the program's icon, name, version, copyright and purpose, shown modally by Help, About.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutBox;
}

namespace quenbrix {

class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sizes the four labels from their texts, measured in the box's own font (also for ProductName,
    // which draws in a larger one): one line each, Comments laid out as two lines of half its width.
    void FormShow();

    std::unique_ptr<Ui::AboutBox> m_ui;
};

}  // namespace quenbrix
