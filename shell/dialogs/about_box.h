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
    // Sizes the four labels from their texts, one line each, Comments laid out as two lines of half its
    // width. Heights come from the box's own font; so do the widths, except that ProductName is as wide
    // as its name in the larger font it draws with.
    void FormShow();

    std::unique_ptr<Ui::AboutBox> m_ui;
};

}  // namespace quenbrix
