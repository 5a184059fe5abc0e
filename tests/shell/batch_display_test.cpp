// What a batch shows on the window. The window puts the progress steps of a run on the screen at most
// once a frame, so these tests look at what the user sees rather than at how often it is drawn: the
// widgets at the end of every file, and the window handling its events and repainting while a long run
// is still going.
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "forwarding_file_system.h"
#include "main_window/batch_results.h"
#include "main_window/gauge.h"
#include "recording_view.h"
#include "run/uu_decode.h"
#include "shell_fixture.h"
#include "uu_fixtures.h"

using namespace quenbrix;
using namespace quenbrix::test;

namespace {

// The widgets a user looks at, as text.
struct Shown {
    QStringList statusLines;
    QString gauge;  // "42% of 1234"
    QString elapsed;
    QString remaining;
    QString statusBar;

    bool operator==(const Shown&) const = default;
};

char* toString(const Shown& shown) {
    return QTest::toString(shown.gauge + " | " + shown.elapsed + " | " + shown.remaining + " | " +
                           shown.statusBar + " | " + shown.statusLines.join(QStringLiteral(" / ")));
}

Shown OnTheWindow(ShellFixture& f) {
    const Gauge* gauge = f.Find<Gauge>("GaugeProcess");
    return {f.StatusLines(), gauge->Text() + " of " + QString::number(gauge->MaxValue()),
            f.Find<QLabel>("lb_elapsed")->text(), f.Find<QLabel>("lb_estimated")->text(), f.StatusBarText()};
}

// What the widgets must show after each of `files` when every view call of the run reaches them at
// once: the same files decoded in turn (from copies, into a scratch directory) through one recording
// view and one clock ticking `tickNanos` a reading, as the window's runs share its widgets and clock.
// Each file's lines start with the one that names it, its notices and messages are lines too, and the
// status bar ends on what the file wrote and how many problems it met.
QList<Shown> ShownAfterEachFile(const QStringList& files, std::int64_t tickNanos) {
    TempDir scratch;
    RecordingView view;
    FakeClock clock{tickNanos};
    PosixFileSystem disk;
    QList<Shown> ends;
    Shown shown{{}, QString(), QStringLiteral("00:00:00"), QStringLiteral("00:00:00"), QString()};
    std::size_t seen = 0;
    for (const QString& file : files) {
        const std::string name = file.section('/', -1).toStdString();
        if (Exists(file.toStdString())) {
            WriteFile(scratch / name, ReadFile(file.toStdString()));
        }
        UUDecode(scratch / name, scratch.path(), DecodeEnv{view, clock, disk});
        shown.statusLines << "Input: " + file;
        int written = 0;
        int problems = 0;
        for (; seen < view.calls.size(); ++seen) {
            const QString call = QString::fromStdString(view.calls[seen]);
            const QString value = call.section(QStringLiteral(": "), 1);
            if (call.startsWith(QLatin1String("line: "))) {
                shown.statusLines << value;
            } else if (call.startsWith(QLatin1String("notice: ")) ||
                       call.startsWith(QLatin1String("message: "))) {
                shown.statusLines << QString(value).replace(QString::fromStdString(scratch / name), file);
                ++problems;
            } else if (call.startsWith(QLatin1String("written: "))) {
                ++written;
            } else if (call.startsWith(QLatin1String("elapsed: "))) {
                shown.elapsed = value;
            } else if (call.startsWith(QLatin1String("remaining: "))) {
                shown.remaining = value;
            }
        }
        shown.statusBar = QString::fromStdString(name) + ": " + ResultsSummary(written, problems);
        shown.gauge = QString::number(GaugePercent(view.GaugePosition(), view.GaugeMaximum())) + "% of " +
                      QString::number(view.GaugeMaximum());
        ends << shown;
    }
    return ends;
}

// The real file system with block reads that take `delay` each, as a slow disk's would; it notes
// before each read whether the window's event loop ran since the previous one, and calls `onRead` with
// the number of the read.
class SlowDisk final : public ForwardingFileSystem {
public:
    explicit SlowDisk(std::chrono::milliseconds delay) : m_delay(delay) {}

    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
        if (reads++ > 0 && loopPasses == m_passesAtLastRead) {
            ++readsWithoutAPass;
        }
        m_passesAtLastRead = loopPasses;
        if (onRead) {
            onRead(reads);
        }
        std::this_thread::sleep_for(m_delay);
        return ForwardingFileSystem::ReadAt(fd, buffer, count, offset);
    }

    int reads = 0;
    int readsWithoutAPass = 0;
    // Counted by a timer that fires at every pass of the event loop.
    int loopPasses = 0;
    std::function<void(int)> onRead;

private:
    const std::chrono::milliseconds m_delay;
    int m_passesAtLastRead = 0;
};

}  // namespace

class BatchDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void EveryFileEndsWithItsLastProgressStatisticsAndStatusOnTheWidgets();
    void ALongRunLeavesTheWindowRepaintingAndAnsweringItsMenus();
};

void BatchDisplayTest::EveryFileEndsWithItsLastProgressStatisticsAndStatusOnTheWidgets() {
    ShellFixture f;
    // A quarter of a second a clock reading, so that the elapsed times are long enough to tell apart.
    f.clock.tick = 250'000'000;
    const QStringList files = {
        f.WriteInput("big.uue", "big.bin", RandomBytes(70000, 1)),
        f.Path("missing.uue"),  // shows a message and leaves the gauge and labels as they were
        f.WriteInput("small.uue", "small.bin", RandomBytes(300, 2)),
        f.WriteInput("mid.uue", "mid.bin", RandomBytes(9000, 3)),
    };
    const QList<Shown> expected = ShownAfterEachFile(files, f.clock.tick);
    f.Create(files);
    QList<Shown> ends;
    // A finished file's entry leaves the queue right after its run.
    QObject::connect(f.Find<QListWidget>("Lb_FilestoProcess")->model(),
                     &QAbstractItemModel::rowsAboutToBeRemoved, [&] { ends << OnTheWindow(f); });
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(ends, expected);
    QCOMPARE(expected.back().gauge,
             QStringLiteral("100% of ") + QString::number(QFileInfo(files.back()).size()));
    QVERIFY(expected.front().elapsed != QStringLiteral("00:00:00"));
    // Each label takes the width of its last text.
    for (const char* name : {"lb_elapsed", "lb_estimated"}) {
        const QLabel* label = f.Find<QLabel>(name);
        QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
}

void BatchDisplayTest::ALongRunLeavesTheWindowRepaintingAndAnsweringItsMenus() {
    ShellFixture f;
    // About eleven reads (of a MiB) of 25 ms each: a third of a second of run.
    SlowDisk disk(std::chrono::milliseconds(25));
    const std::string payload = RandomBytes(8 << 20, 4);
    const QString input = f.WriteInput("slow.uue", "slow.bin", payload);
    f.Create({input}, disk);
    QTimer pass;
    QObject::connect(&pass, &QTimer::timeout, [&] { ++disk.loopPasses; });
    pass.start(0);
    // Painted percentages of the gauge while the run goes on.
    QList<int> painted;
    Gauge* gauge = f.Find<Gauge>("GaugeProcess");
    struct PaintWatch final : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                onPaint();
            }
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        if (f.Form().IsDecoding()) {
            painted << gauge->PercentDone();
        }
    };
    gauge->installEventFilter(&watch);
    // Help, About... chosen while the run is under way.
    bool aboutDuringRun = false;
    f.dialogs.modalAnswers.push_back([&](QDialog&) {
        aboutDuringRun = f.Form().IsDecoding();
        return 0;
    });
    disk.onRead = [&](int read) {
        if (read == 2) {
            QMetaObject::invokeMethod(f.Find<QAction>("About1"), &QAction::trigger, Qt::QueuedConnection);
        }
    };
    f.Show();
    QTRY_VERIFY_WITH_TIMEOUT(f.Queue().isEmpty(), 20000);
    QVERIFY(ReadFile(f.dir / "slow.bin") == payload);
    QVERIFY(disk.reads >= 10);
    // The event loop ran between every two block reads, 25 ms apart.
    QCOMPARE(disk.readsWithoutAPass, 0);
    QVERIFY(aboutDuringRun);
    QVERIFY(std::any_of(painted.begin(), painted.end(),
                        [](int percent) { return percent > 0 && percent < 100; }));
    QCOMPARE(gauge->Text(), QStringLiteral("100%"));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

QTEST_MAIN(BatchDisplayTest)
#include "batch_display_test.moc"
