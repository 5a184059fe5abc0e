#include "dialogs/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using quenbrix::TAboutBox;

namespace {

constexpr const char* kLabels[] = {"ProductName", "Version", "Copyright", "Comments"};

QLabel* Label(TAboutBox& box, const char* name) {
    return box.findChild<QLabel*>(QString::fromLatin1(name));
}

QList<QSize> SizesOf(TAboutBox& box) {
    QList<QSize> sizes;
    for (const char* name : kLabels) {
        sizes << Label(box, name)->size();
    }
    return sizes;
}

}  // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void EveryLabelShowsItsWholeTextOnEveryShowing();
    void OkClosesTheBoxWithTheResultOk();
};

void AboutBoxTest::EveryLabelShowsItsWholeTextOnEveryShowing() {
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    box.show();
    const QList<QSize> first = SizesOf(box);
    box.hide();
    box.show();
    QCOMPARE(SizesOf(box), first);

    QCOMPARE(Label(box, "ProductName")->text(), QStringLiteral("Quenbrix"));
    QCOMPARE(Label(box, "Version")->text(), QStringLiteral("Version 1.2"));
    // The name draws in a larger font than the box's: sized in the box's font it was cut to "Quenbri".
    QVERIFY(Label(box, "ProductName")->font().pixelSize() > box.font().pixelSize());
    const QRect panel = box.findChild<QFrame*>("Panel1")->contentsRect();
    for (const char* name : kLabels) {
        const QLabel* label = Label(box, name);
        const QFontMetrics metrics = label->fontMetrics();
        if (label->wordWrap()) {
            // The sentence wraps; all of its lines fit the label's height.
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), name);
        } else {
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), name);
            QVERIFY2(metrics.height() <= label->height(), name);
        }
        // A label reaching past the panel's inside would be cut off at its edge.
        QVERIFY2(panel.contains(label->geometry()), name);
    }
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
