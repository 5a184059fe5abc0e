#include "about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using quenbrix::TAboutBox;

namespace {

struct LabelSizes {
    QSize productName, version, copyright, comments;
};

LabelSizes SizesOf(TAboutBox& box) {
    const auto size = [&](const char* name) {
        return box.findChild<QLabel*>(QString::fromLatin1(name))->size();
    };
    return {size("ProductName"), size("Version"), size("Copyright"), size("Comments")};
}

}  // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void LabelsAreSizedFromTheirTextsOnEveryShowing();
    void OkClosesTheBoxWithTheResultOk();
};

void AboutBoxTest::LabelsAreSizedFromTheirTextsOnEveryShowing() {
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    box.show();
    const LabelSizes first = SizesOf(box);
    box.hide();
    box.show();
    const LabelSizes second = SizesOf(box);
    QCOMPARE(second.productName, first.productName);
    QCOMPARE(second.comments, first.comments);

    const QFontMetrics metrics(box.font());
    const auto textOf = [&](const char* name) {
        return box.findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    QCOMPARE(textOf("ProductName"), QStringLiteral("Quenbrix"));
    QCOMPARE(textOf("Version"), QStringLiteral("Version 1.1"));
    const int line = metrics.height();
    // The name is as wide as it draws, in its own larger font, so that it is never cut off; its height
    // comes from the box's font like every other label's.
    const QLabel* productName = box.findChild<QLabel*>("ProductName");
    QVERIFY(productName->font().pixelSize() > box.font().pixelSize());
    QCOMPARE(first.productName,
             QSize(productName->fontMetrics().horizontalAdvance("Quenbrix") + 10, line + 10));
    QCOMPARE(first.version, QSize(metrics.horizontalAdvance("Version 1.1") + 10, line + 10));
    QCOMPARE(first.copyright, QSize(metrics.horizontalAdvance(textOf("Copyright")) + 10, line + 10));
    QCOMPARE(first.comments, QSize(metrics.horizontalAdvance(textOf("Comments")) / 2 + 30, line * 2 + 2));
    // Our sentence does fit the two lines that its label has room for.
    const QLabel* comments = box.findChild<QLabel*>("Comments");
    QVERIFY(comments->heightForWidth(comments->width()) <= comments->height());
}

void AboutBoxTest::OkClosesTheBoxWithTheResultOk() {
    TAboutBox box;
    box.open();
    QPushButton* ok = box.findChild<QPushButton*>("OKButton");
    QVERIFY(ok->isDefault());
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int{QDialog::Accepted});
}

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
