/*
 * Fills the dialog from its generated form, sets its fonts in pixels, and fits the labels to their
 * texts each time it is shown.
 */
#include "dialogs/about_box.h"

#include <QFontMetrics>
#include <QPixmap>
#include <QStyle>

#include "quenbrix_version.h"
#include "ui_about_box.h"

namespace quenbrix {

namespace {

void SetPixelSize(QWidget* widget, int pixels) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutBox>()) {
    m_ui->setupUi(this);
    // Child labels without a font size of their own inherit this one, so FormShow can measure them
    // with the box's font.
    SetPixelSize(this, 13);
    SetPixelSize(m_ui->ProductName, 18);
    m_ui->Version->setText(QStringLiteral("Version ") + QLatin1String(kVersion));
    m_ui->ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/icons/quenbrix-32.png")));
    m_ui->OKButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_ui->OKButton->setFocus();
}

// Defined here because unique_ptr can only delete Ui::AboutBox where the type is complete.
TAboutBox::~TAboutBox() = default;

void TAboutBox::showEvent(QShowEvent* event) {
    // Repeated shows give the same result, since sizes come from the texts, not from the current
    // sizes.
    FormShow();
    QDialog::showEvent(event);
}

void TAboutBox::FormShow() {
    const QFontMetrics metrics(font());
    const auto textWidth = [&](const QLabel* label) { return metrics.horizontalAdvance(label->text()); };
    const int textHeight = metrics.height();
    // The name draws in its own, larger font: measured in the box's font it would be cut off.
    const int nameWidth = m_ui->ProductName->fontMetrics().horizontalAdvance(m_ui->ProductName->text());
    m_ui->ProductName->resize(nameWidth + 10, textHeight + 10);
    m_ui->Version->resize(textWidth(m_ui->Version) + 10, textHeight + 10);
    m_ui->Copyright->resize(textWidth(m_ui->Copyright) + 10, textHeight + 10);
    // A text 400 pixels wide gets 230: half, plus slack for a line break off the middle.
    m_ui->Comments->resize(textWidth(m_ui->Comments) / 2 + 30, textHeight * 2 + 2);
}

}  // namespace quenbrix
