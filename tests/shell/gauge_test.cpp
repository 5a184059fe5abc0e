/*
 * Checks the progress bar and the two time labels on real widgets, by the texts they give and by
 * pixels grabbed from them. The gauge tests set a maximum first and a position after it, then read
 * the text or the painted image. The last test drives a display object bound to one gauge and two
 * labels that the test itself owns: times go in through setters, and the labels are compared after
 * Show. Each test builds its own widgets, so no state passes from one to the next.
 */
#include "main_window/gauge.h"

#include <QLabel>
#include <QTest>
#include <cstdint>

#include "main_window/progress_display.h"

using quenbrix::Gauge;
using quenbrix::ProgressDisplay;

// Qt Test runs the private slots and takes a slot named with a _data suffix as the row table of
// its namesake, so the two names must change together.
class GaugeTest : public QObject {
    Q_OBJECT
private slots:
    void TextIsPercentRoundedDownAndStrayPositionsAreIgnored_data();
    void TextIsPercentRoundedDownAndStrayPositionsAreIgnored();
    void DonePartIsYellowAndTheRestButtonFace();
    void BytesReadReplaceThePercentageUntilTheNextMaximum();
    void TheTextStaysReadableInADarkPalette();
    void TheTimeLabelsShowEveryNewSecondAtTheWidthOfTheirText();
};

// A row holds the maximum, two positions set one after the other, the position that must remain
// and its text.
void GaugeTest::TextIsPercentRoundedDownAndStrayPositionsAreIgnored_data() {
    QTest::addColumn<std::int64_t>("maximum");
    QTest::addColumn<std::int64_t>("first");
    QTest::addColumn<std::int64_t>("second");
    QTest::addColumn<std::int64_t>("progress");
    QTest::addColumn<QString>("text");

    // A position near 2^62 times 100 does not fit in a signed 64-bit number, so the row that uses
    // this fails if the percentage is computed as a plain 64-bit product.
    constexpr std::int64_t kBig = std::int64_t{1} << 62;
    // A maximum of 0 must not end in a division by zero.
    QTest::newRow("max 0 shows 0%") << std::int64_t{0} << std::int64_t{0} << std::int64_t{0}
                                    << std::int64_t{0} << "0%";
    // 3 * 100 / 7 is 42.86, so rounding to the nearest would give 43%.
    QTest::newRow("3 of 7 rounds down")
        << std::int64_t{7} << std::int64_t{1} << std::int64_t{3} << std::int64_t{3} << "42%";
    QTest::newRow("999 of 1000 is not 100%")
        << std::int64_t{1000} << std::int64_t{0} << std::int64_t{999} << std::int64_t{999} << "99%";
    QTest::newRow("exactly the maximum")
        << std::int64_t{1000} << std::int64_t{5} << std::int64_t{1000} << std::int64_t{1000} << "100%";
    // 1001 is past the maximum, so the earlier 500 stays and gives 500 * 100 / 1000 = 50.
    QTest::newRow("above the maximum is ignored")
        << std::int64_t{1000} << std::int64_t{500} << std::int64_t{1001} << std::int64_t{500} << "50%";
    QTest::newRow("negative is ignored")
        << std::int64_t{1000} << std::int64_t{250} << std::int64_t{-1} << std::int64_t{250} << "25%";
    QTest::newRow("64-bit range without overflow") << kBig << kBig / 3 << kBig - 1 << kBig - 1 << "99%";
    // Both numbers would become 0 if cut to 32 bits; in full they are a half.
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
    // With 1 of 4 done, the yellow ends at x = 50 of 200, so the samples at 45 and 55 lie just
    // either side of that edge.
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
    // At the maximum the whole bar is yellow, so a button-coloured pixel later on can only come
    // from SetBytesRead.
    gauge.SetProgress(4);
    gauge.SetBytesRead(123456);
    QCOMPARE(gauge.Text(), QStringLiteral("123456 bytes read"));
    // No end to measure against, so nothing of the bar is done.
    QCOMPARE(gauge.grab().toImage().pixelColor(5, 2), gauge.palette().color(QPalette::Button));
    // No position is set again, so 100% also shows that the earlier 4 outlasted the byte count.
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
    // 1 of 2 puts the edge at x = 100, which is where the pixel loop below splits the image.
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
                // Yellow has no blue and the dark text colour has 40, so only light text could
                // lift blue to 60 or more.
                QVERIFY2(pixel.blue() < 60, qPrintable(QStringLiteral("light text at %1, %2").arg(x).arg(y)));
                // Yellow has a red of 255; a value under 100 has to be text.
                darkOnYellow = darkOnYellow || pixel.red() < 100;
            } else {
                // The dark button colour has a red of 40, so a value above 200 has to be text.
                lightOnDark = lightOnDark || pixel.red() > 200;
            }
        }
    }
    QVERIFY(darkOnYellow);
    QVERIFY(lightOnDark);
}

void GaugeTest::TheTimeLabelsShowEveryNewSecondAtTheWidthOfTheirText() {
    Gauge gauge;
    QLabel elapsed(QStringLiteral("00:00:00"));
    QLabel remaining(QStringLiteral("00:00:00"));
    // Wider than their texts at first, as the window makes them: the first Show must still fit them.
    elapsed.resize(200, 13);
    remaining.resize(200, 13);
    ProgressDisplay display(gauge, elapsed, remaining);
    // A remaining time of -1 stands for a bytes-read display, which empties that label.
    struct Step {
        std::int64_t elapsedMillis;
        std::int64_t remainingMillis;
        const char* elapsedText;
        const char* remainingText;
    };
    // Times are cut to whole seconds: 5'400 ms shows as 5 s, and 999 ms still as 0. The steps also
    // run the clock backwards to a negative time, which shows as zero, and fill the remaining
    // label again after it was emptied.
    const Step steps[] = {
        {0, 5'400, "00:00:00", "00:00:05"},     {999, 4'001, "00:00:00", "00:00:04"},
        {1'000, 4'000, "00:00:01", "00:00:04"}, {61'500, 0, "00:01:01", "00:00:00"},
        {61'900, -1, "00:01:01", ""},           {62'000, 3'000, "00:01:02", "00:00:03"},
        {-5, 3'999, "00:00:00", "00:00:03"},    {3'600'000, 3'999, "01:00:00", "00:00:03"},
    };
    for (const Step& step : steps) {
        // The steps are in milliseconds and the setters take nanoseconds.
        display.SetElapsed(step.elapsedMillis * 1'000'000);
        if (step.remainingMillis < 0) {
            display.SetBytesRead(1234);
        } else {
            display.SetRemaining(step.remainingMillis * 1'000'000);
        }
        display.Show();
        const QString shown = QString::number(step.elapsedMillis) + " ms";
        // Both labels are checked after every step, so one whose text stayed the same must also
        // have kept its width.
        for (const auto& [label, text] : {std::pair<QLabel*, const char*>{&elapsed, step.elapsedText},
                                          std::pair<QLabel*, const char*>{&remaining, step.remainingText}}) {
            QVERIFY2(label->text() == QLatin1String(text), qPrintable(shown + ": " + label->text()));
            QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        }
    }
}

QTEST_MAIN(GaugeTest)
#include "gauge_test.moc"
