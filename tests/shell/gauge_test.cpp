#include "main_window/gauge.h"

#include <QTest>
#include <cstdint>

using quenbrix::Gauge;

class GaugeTest : public QObject {
    Q_OBJECT
private slots:
    void TextIsPercentRoundedDownAndStrayPositionsAreIgnored_data();
    void TextIsPercentRoundedDownAndStrayPositionsAreIgnored();
    void DonePartIsYellowAndTheRestButtonFace();
    void BytesReadReplaceThePercentageUntilTheNextMaximum();
    void TheTextStaysReadableInADarkPalette();
};

void GaugeTest::TextIsPercentRoundedDownAndStrayPositionsAreIgnored_data() {
    QTest::addColumn<std::int64_t>("maximum");
    QTest::addColumn<std::int64_t>("first");
    QTest::addColumn<std::int64_t>("second");
    QTest::addColumn<std::int64_t>("progress");
    QTest::addColumn<QString>("text");

    constexpr std::int64_t kBig = std::int64_t{1} << 62;
    QTest::newRow("max 0 shows 0%") << std::int64_t{0} << std::int64_t{0} << std::int64_t{0}
                                    << std::int64_t{0} << "0%";
    QTest::newRow("3 of 7 rounds down")
        << std::int64_t{7} << std::int64_t{1} << std::int64_t{3} << std::int64_t{3} << "42%";
    QTest::newRow("999 of 1000 is not 100%")
        << std::int64_t{1000} << std::int64_t{0} << std::int64_t{999} << std::int64_t{999} << "99%";
    QTest::newRow("exactly the maximum")
        << std::int64_t{1000} << std::int64_t{5} << std::int64_t{1000} << std::int64_t{1000} << "100%";
    QTest::newRow("above the maximum is ignored")
        << std::int64_t{1000} << std::int64_t{500} << std::int64_t{1001} << std::int64_t{500} << "50%";
    QTest::newRow("negative is ignored")
        << std::int64_t{1000} << std::int64_t{250} << std::int64_t{-1} << std::int64_t{250} << "25%";
    QTest::newRow("64-bit range without overflow") << kBig << kBig / 3 << kBig - 1 << kBig - 1 << "99%";
    QTest::newRow("beyond 32 bits") << (std::int64_t{1} << 41) << std::int64_t{0} << (std::int64_t{1} << 40)
                                    << (std::int64_t{1} << 40) << "50%";
}

void GaugeTest::TextIsPercentRoundedDownAndStrayPositionsAreIgnored() {
    QFETCH(std::int64_t, maximum);
    QFETCH(std::int64_t, first);
    QFETCH(std::int64_t, second);
    QFETCH(std::int64_t, progress);
    QFETCH(QString, text);
    Gauge gauge;
    QCOMPARE(gauge.Text(), QStringLiteral("0%"));
    gauge.SetMaxValue(maximum);
    gauge.SetProgress(first);
    gauge.SetProgress(second);
    QCOMPARE(gauge.Progress(), progress);
    QCOMPARE(gauge.Text(), text);
}

void GaugeTest::DonePartIsYellowAndTheRestButtonFace() {
    Gauge gauge;
    gauge.resize(200, 20);
    gauge.SetMaxValue(4);
    gauge.SetProgress(1);
    const QImage image = gauge.grab().toImage();
    QCOMPARE(image.pixelColor(5, 2), QColor(255, 255, 0));
    QCOMPARE(image.pixelColor(45, 2), QColor(255, 255, 0));
    QCOMPARE(image.pixelColor(55, 2), gauge.palette().color(QPalette::Button));
    QCOMPARE(image.pixelColor(195, 2), gauge.palette().color(QPalette::Button));
}

void GaugeTest::BytesReadReplaceThePercentageUntilTheNextMaximum() {
    Gauge gauge;
    gauge.resize(200, 20);
    gauge.SetMaxValue(4);
    gauge.SetProgress(4);
    gauge.SetBytesRead(123456);
    QCOMPARE(gauge.Text(), QStringLiteral("123456 bytes read"));
    // No end to measure against, so nothing of the bar is done.
    QCOMPARE(gauge.grab().toImage().pixelColor(5, 2), gauge.palette().color(QPalette::Button));
    gauge.SetMaxValue(4);
    QCOMPARE(gauge.Text(), QStringLiteral("100%"));
}

void GaugeTest::TheTextStaysReadableInADarkPalette() {
    Gauge gauge;
    gauge.resize(200, 20);
    QPalette dark = gauge.palette();
    dark.setColor(QPalette::Button, QColor(40, 40, 40));
    dark.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    gauge.setPalette(dark);
    gauge.SetMaxValue(2);
    gauge.SetProgress(1);
    const QImage image = gauge.grab().toImage();
    // "50%" straddles the two parts: on the yellow half its pixels are dark (a light one would be all
    // but invisible there), on the dark half they are light.
    bool darkOnYellow = false;
    bool lightOnDark = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (x < 100) {
                QVERIFY2(pixel.blue() < 60, qPrintable(QStringLiteral("light text at %1, %2").arg(x).arg(y)));
                darkOnYellow = darkOnYellow || pixel.red() < 100;
            } else {
                lightOnDark = lightOnDark || pixel.red() > 200;
            }
        }
    }
    QVERIFY(darkOnYellow);
    QVERIFY(lightOnDark);
}

QTEST_MAIN(GaugeTest)
#include "gauge_test.moc"
