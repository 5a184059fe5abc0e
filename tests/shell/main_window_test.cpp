// The main window as its user meets it: layout, menus, hints, tooltips, keys, the view operations of a
// run, its dialogs, help and about.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include "dialogs/help_viewer.h"
#include "dialogs/outer_size.h"
#include "dialogs/place_beside.h"
#include "main_window/gauge.h"
#include "shell_fixture.h"
#include "stream_feeder.h"
#include "uu_fixtures.h"

using namespace quenbrix;
using namespace quenbrix::test;

namespace {

// Gives the captions in menu order, with "-" for a separator, so that one comparison covers
// wording, order and grouping.
QStringList ActionTexts(const QWidget* widget) {
    QStringList texts;
    for (const QAction* action : widget->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

}  // namespace

// Tests of the whole window go through ShellFixture: Create builds it, with or without input
// files, Show brings it up, and a batch is over once the queue is empty. Dialogs do not wait for a
// user: answers are lined up in f.dialogs beforehand, and what the window asks is logged in
// f.dialogs.asked. Two tests need no fixture: OuterSize works on a bare widget, OntoScreens on
// plain rectangles.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void CreationSizesTheWindowAndTheLabelsFromTheFont();
    void OuterSizeAllowsForTheFrameOnceItIsKnown_data();
    void OuterSizeAllowsForTheFrameOnceItIsKnown();
    void TheListsAndTheGaugeTakeWhatTheWindowGrows_data();
    void TheListsAndTheGaugeTakeWhatTheWindowGrows();
    void AWindowOutOfReachComesOntoTheNearestScreen_data();
    void AWindowOutOfReachComesOntoTheNearestScreen();
    void MenusCarryTheirCaptionsShortcutsAndSeparator();
    void CtrlOOpensAndF1ShowsTheHelpContents();
    void MenuHintsReachTheStatusBarOnlyWhenTheHintChanges();
    void ToolButtonsShowTheShortHintAsTooltipOnly();
    void TabMovesBetweenTheTwoListsOnly();
    void TheListWithTheFocusIsOutlined();
    void TheQueueIsOutlinedWhileFilesAreDraggedOverTheWindow();
    void EveryControlHasAnAccessibleName();
    void TheGaugeTellsScreenReadersItsValue();
    void AltXClosesTheWindow();
    void ARunShowsItsProgressAndStatisticsOnTheWidgets();
    void StatusListKeepsItsNewestLineInViewUntilScrolledUp();
    void ALongStatusLineFitsTheListsWidthAndKeepsItsWholeTextAsTooltip();
    void EveryKindOfStatusLineKeepsItsWholeTextAsTooltipAndItsOwnLook();
    void AFifoIsReadToItsEndAndShowsTheBytesRead();
    void MessagesAreCaptionedWithTheExecutableName();
    void ExistingOutputAsksWithTheFixedTitleFilterAndProposal();
    void ARelativeInputIsAskedAboutUnderTheFullNameOfItsMember();
    void OpenIsDisabledWithItsGreyedGlyphDuringABatch();
    void HelpContentsOpensTopic1000BesideTheWindow();
    void MissingHelpFileIsReportedByTheViewerItself();
    void MenuCommandsShowTheirDialogsModally_data();
    void MenuCommandsShowTheirDialogsModally();
};

void MainWindowTest::CreationSizesTheWindowAndTheLabelsFromTheFont() {
    ShellFixture f;
    f.Create();
    f.Show();
    // Laid out at 633 x 348; creation makes it fit the panels.
    QCOMPARE(f.Form().frameGeometry().size(), QSize(529, 295));
    // The font size is fixed in pixels, because the label widths below are measured with this
    // font.
    QCOMPARE(f.Form().font().pixelSize(), 13);
    const QFontMetrics metrics(f.Form().font());
    for (const char* name : {"lb_elapsed", "lb_estimated", "Label1", "Label2"}) {
        const QLabel* label = f.Find<QLabel>(name);
        // At creation a label gets 10 pixels more than its text. Once a run has set a new text,
        // lb_elapsed is exactly as wide as that text.
        QCOMPARE(label->width(), metrics.horizontalAdvance(label->text()) + 10);
    }
    QCOMPARE(f.Find<Gauge>("GaugeProcess")->Text(), QStringLiteral("0%"));
    QVERIFY(f.StatusLines().isEmpty());
    QVERIFY(f.StatusBarText().isEmpty());
}

void MainWindowTest::OuterSizeAllowsForTheFrameOnceItIsKnown_data() {
    // The extra width and height of the frame, as the platform tells them.
    QTest::addColumn<QSize>("frameAtCreation");
    QTest::addColumn<QSize>("frameOnScreen");  // once the window manager has put the window in its frame
    QTest::newRow("no window manager") << QSize(0, 0) << QSize(0, 0);
    QTest::newRow("a frame known from the start") << QSize(4, 4) << QSize(4, 4);
    // The window manager adds its frame after the first showing and reports it with a move.
    QTest::newRow("a frame added after the showing") << QSize(0, 0) << QSize(2, 25);
}

void MainWindowTest::OuterSizeAllowsForTheFrameOnceItIsKnown() {
    QFETCH(QSize, frameAtCreation);
    QFETCH(QSize, frameOnScreen);
    const QSize outer(529, 295);
    // The lambda below captures this variable by reference, so assigning to it later acts as the
    // platform reporting another frame.
    QSize frame = frameAtCreation;
    QWidget window;
    new OuterSize(window, outer, [&](const QWidget&) { return frame; });
    // The widget's own size leaves out the frame: with a frame of 4 x 4 it has to be 525 x 291 to
    // make 529 x 295 outside.
    QCOMPARE(window.size() + frame, outer);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size() + frame, outer);
    // In the last row the frame grows from nothing to 2 x 25, so after the move the widget has to
    // shrink from 529 x 295 to 527 x 270.
    frame = frameOnScreen;
    window.move(window.pos() + QPoint(1, 20));
    QTRY_COMPARE(window.size() + frame, outer);
    // A frame of 0 x 0 looks the same as one not reported yet, so the row without a window manager
    // has nothing to check here.
    if (!frameOnScreen.isNull()) {
        // The frame is known: a resize from now on is the user's, whatever the frame does later.
        window.resize(600, 400);
        frame = QSize(10, 30);
        const QPoint moved = window.pos() + QPoint(5, 5);
        window.move(moved);
        QTRY_COMPARE(window.pos(), moved);
        // A late correction of the size would come through the event loop. Running it first keeps
        // the comparison from passing too early.
        QCoreApplication::processEvents();
        QCOMPARE(window.size(), QSize(600, 400));
    }
}

void MainWindowTest::TheListsAndTheGaugeTakeWhatTheWindowGrows_data() {
    QTest::addColumn<QSize>("resized");  // beyond the default outer size, frame included
    QTest::addColumn<QSize>("added");    // what the lists and the gauge take of it
    QTest::newRow("the default size") << QSize(0, 0) << QSize(0, 0);
    QTest::newRow("larger") << QSize(271, 155) << QSize(271, 155);
    // The window becomes 400 x 200 while its contents keep their default places, so the lists and
    // the gauge gain nothing.
    QTest::newRow("smaller: cut off, not squeezed") << QSize(-129, -95) << QSize(0, 0);
}

void MainWindowTest::TheListsAndTheGaugeTakeWhatTheWindowGrows() {
    QFETCH(QSize, resized);
    QFETCH(QSize, added);
    ShellFixture f;
    f.Create();
    f.Show();
    // The rows count the frame in but resize() does not, so the frame is taken off. The "larger"
    // row makes 800 x 450 outside.
    const QSize size = QSize(529, 295) + resized - OuterSize::PlatformFrame(f.Form());
    f.Form().resize(size);
    // The window manager may apply the new size later, so this waits instead of comparing once.
    QTRY_COMPARE(f.Form().size(), size);
    const QWidget* client = f.Find<QWidget>("ClientArea");
    QTRY_COMPARE(client->width(), size.width());
    QCOMPARE(f.Find<QWidget>("SpeedPanel")->geometry(), QRect(0, 0, client->width(), 30));
    QCOMPARE(f.Find<QWidget>("StatusBar")->geometry(), QRect(0, client->height() - 23, client->width(), 23));
    // The queue takes its share of the width in the ratio of the two lists' default widths.
    const int toQueue = added.width() * 331 / (331 + 148);
    const int down = added.height();
    QCOMPARE(f.Find<QWidget>("Lb_FilestoProcess")->geometry(), QRect(3, 35, 331 + toQueue, 113 + down));
    // The panel moves right by what the queue gained, which keeps the 12 pixels between the
    // queue's end at 334 and the panel's start at 346.
    QCOMPARE(f.Find<QWidget>("Panel2")->geometry(),
             QRect(346 + toQueue, 35, 148 + added.width() - toQueue, 113 + down));
    // The list lies inside Panel2 with one pixel free on each side: 148 - 2 = 146 and 113 - 2 =
    // 111.
    QCOMPARE(f.Find<QWidget>("lb_Status")->geometry(),
             QRect(1, 1, 146 + added.width() - toQueue, 111 + down));
    // This label stays at the left and just moves down, while lb_estimated also follows the status
    // list to the right.
    QCOMPARE(f.Find<QWidget>("Label1")->pos(), QPoint(48, 152 + down));
    QCOMPARE(f.Find<QWidget>("lb_estimated")->pos(), QPoint(408 + toQueue, 152 + down));
    QCOMPARE(f.Find<QWidget>("Panel1")->geometry(), QRect(45, 170 + down, 420 + added.width(), 32));
    // Inside Panel1 the gauge keeps a margin of 4 pixels on each side: 420 - 8 = 412 and 32 - 8 =
    // 24.
    QCOMPARE(f.Find<QWidget>("GaugeProcess")->geometry(), QRect(4, 4, 412 + added.width(), 24));
}

void MainWindowTest::AWindowOutOfReachComesOntoTheNearestScreen_data() {
    // Two screens side by side, the right one lower; the window is 529 x 295, frame included.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("on a screen") << QPoint(40, 40) << QPoint(40, 40);
    QTest::newRow("partly above it, within reach") << QPoint(40, -8) << QPoint(40, -8);
    // -489 + 529 = 40 pixels remain on the screen. With the next row, this puts the limit of what
    // counts as within reach above 30 and at no more than 40.
    QTest::newRow("40 pixels on the left screen: within reach") << QPoint(-489, 40) << QPoint(-489, 40);
    QTest::newRow("30 pixels on it: out of reach") << QPoint(-499, 40) << QPoint(0, 40);
    QTest::newRow("across both screens") << QPoint(900, 100) << QPoint(900, 100);
    // Only the coordinate that is out of bounds changes: y comes to the screen's top and x stays
    // at 100.
    QTest::newRow("far above the left screen") << QPoint(100, -32768) << QPoint(100, 0);
    // The right screen ends at 1000 + 1280 = 2280, and 2280 - 529 = 1751 is the last x at which
    // the whole window fits.
    QTest::newRow("beyond the right screen") << QPoint(5000, 300) << QPoint(1751, 300);
    // x = 1500 lies within the right screen, whose bottom is at 200 + 1000 = 1200, so y becomes
    // 1200 - 295 = 905.
    QTest::newRow("below both, nearer the right") << QPoint(1500, 9000) << QPoint(1500, 905);
}

void MainWindowTest::AWindowOutOfReachComesOntoTheNearestScreen() {
    QFETCH(QPoint, at);
    QFETCH(QPoint, placed);
    const QList<QRect> screens = {QRect(0, 0, 1000, 700), QRect(1000, 200, 1280, 1000)};
    QCOMPARE(OntoScreens(QRect(at, QSize(529, 295)), screens), placed);
    // With no screen to go by, the position comes back unchanged.
    QCOMPARE(OntoScreens(QRect(at, QSize(529, 295)), {}), at);
}

void MainWindowTest::MenusCarryTheirCaptionsShortcutsAndSeparator() {
    ShellFixture f;
    f.Create();
    // The & in a caption marks the letter that works with Alt; later tests open these menus with
    // Alt+F and Alt+H.
    QCOMPARE(ActionTexts(f.Find<QMenuBar>("MainMenu")), (QStringList{"&File", "&Help"}));
    const QMenu* file = f.Find<QMenu>("FileMenu");
    QCOMPARE(ActionTexts(file),
             (QStringList{"&Open...", "&Stop", "&Results...", "&Preferences...", "-", "E&xit"}));
    // The separator has an object name too and takes up index 4, between Preferences and Exit.
    QCOMPARE(file->actions().at(4)->objectName(), QStringLiteral("N1"));
    QCOMPARE(ActionTexts(f.Find<QMenu>("Help1")), (QStringList{"Contents", "&About..."}));
    for (const auto& [name, keys] :
         {std::pair{"ExitItem", "Alt+X"}, std::pair{"OpenItem", "Ctrl+O"}, std::pair{"StopItem", "Esc"},
          std::pair{"ResultsItem", "Ctrl+R"}, std::pair{"Contents1", "F1"}}) {
        // NativeText spells the keys as the platform does, so these strings hold where Ctrl and
        // Alt are written out.
        QCOMPARE(f.Find<QAction>(name)->shortcut().toString(QKeySequence::NativeText),
                 QString::fromLatin1(keys));
    }
}

void MainWindowTest::CtrlOOpensAndF1ShowsTheHelpContents() {
    ShellFixture f;
    f.Create();
    f.Show();
    QVERIFY(QTest::qWaitForWindowActive(&f.Form()));
    // The answer has to be lined up before the key goes out, because the open dialog is asked for
    // while keyClick is still running.
    f.dialogs.openAnswers.push_back({});
    QTest::keyClick(&f.Form(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.dialogs.asked.size(), 1);
    QVERIFY(f.dialogs.asked.front().startsWith("open: "));
    QTest::keyClick(&f.Form(), Qt::Key_F1);
    QVERIFY(f.Form().Help().isVisible());
    QCOMPARE(f.Form().Help().CurrentContext(), kHelpContentsContext);
    // A leftover answer would mean that a dialog the test counted on was never asked for.
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void MainWindowTest::MenuHintsReachTheStatusBarOnlyWhenTheHintChanges() {
    ShellFixture f;
    f.Create();
    f.Show();
    QVERIFY(QTest::qWaitForWindowActive(&f.Form()));
    // Stands in for the text of a run, so that the checks below can tell whether a hint has
    // overwritten it.
    f.Form().SetStatusText("Decoding: pic.gif");
    // Over a tool button the current hint is its empty long hint, as it was: no change, so the run's
    // status text stays.
    QTest::mouseMove(f.Find<QToolButton>("OpenBtn"));
    QTest::mouseMove(f.Find<QWidget>("Lb_FilestoProcess"));
    QCOMPARE(f.StatusBarText(), QStringLiteral("Decoding: pic.gif"));
    // Neither item of the Help menu has a hint: highlighting them leaves the current hint empty.
    QTest::keyClick(&f.Form(), Qt::Key_H, Qt::AltModifier);
    QMenu* help = f.Find<QMenu>("Help1");
    QTRY_VERIFY(help->isVisible());
    // Opening a menu from the keyboard highlights its first item, so no arrow key is needed to
    // reach it.
    QCOMPARE(help->activeAction(), f.Find<QAction>("Contents1"));
    QTest::keyClick(help, Qt::Key_Down);
    QCOMPARE(help->activeAction(), f.Find<QAction>("About1"));
    help->close();
    QTRY_VERIFY(!help->isVisible());
    QCOMPARE(f.StatusBarText(), QStringLiteral("Decoding: pic.gif"));

    QTest::keyClick(&f.Form(), Qt::Key_F, Qt::AltModifier);
    QMenu* file = f.Find<QMenu>("FileMenu");
    QTRY_VERIFY(file->isVisible());
    QCOMPARE(file->activeAction(), f.Find<QAction>("OpenItem"));
    // The hint goes from empty to a text, which is a change, and so it replaces the run's status
    // text.
    QCOMPARE(f.StatusBarText(), QStringLiteral("Open a file"));
    QTest::keyClick(file, Qt::Key_Down);
    // Down goes from Open straight to Results, although Stop stands between them in the menu; no
    // batch is running here.
    QCOMPARE(file->activeAction(), f.Find<QAction>("ResultsItem"));
    QCOMPARE(f.StatusBarText(), QStringLiteral("Show the files the last batch wrote and its problems"));
    QTest::keyClick(file, Qt::Key_Down);
    QCOMPARE(file->activeAction(), f.Find<QAction>("PReferences1"));
    // Preferences has no hint. Coming from Results, the hint changes from a text to empty, and
    // this clears the bar.
    QCOMPARE(f.StatusBarText(), QString());
    QTest::keyClick(file, Qt::Key_Down);
    // The separator before Exit is passed over.
    QCOMPARE(file->activeAction(), f.Find<QAction>("ExitItem"));
    QCOMPARE(f.StatusBarText(), QStringLiteral("Exit application"));
    file->close();
    QTRY_VERIFY(!file->isVisible());
    // Closing the menu empties the hint, which clears the bar; the run's text that a hint has
    // replaced does not come back.
    QCOMPARE(f.StatusBarText(), QString());
}

void MainWindowTest::ToolButtonsShowTheShortHintAsTooltipOnly() {
    ShellFixture f;
    f.Create();
    f.Show();
    for (const auto& [name, tip] :
         {std::pair{"OpenBtn", "Open"}, std::pair{"StopBtn", "Stop"}, std::pair{"ExitBtn", "Exit"}}) {
        QToolButton* button = f.Find<QToolButton>(name);
        // Sending the tooltip event by hand does away with moving the mouse there and waiting for
        // the hover delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString::fromLatin1(tip));
        QToolTip::hideText();
        // The old tooltip has to be gone first, or the wait for the next button's tooltip would
        // succeed at once on this one.
        QTRY_VERIFY(!QToolTip::isVisible());
    }
    QVERIFY(f.StatusBarText().isEmpty());
}

void MainWindowTest::TabMovesBetweenTheTwoListsOnly() {
    ShellFixture f;
    f.Create();
    f.Show();
    QVERIFY(QTest::qWaitForWindowActive(&f.Form()));
    // The focus starts on the tool bar, which Tab then leaves for good.
    QCOMPARE(QApplication::focusWidget(), f.Find<QWidget>("SpeedPanel"));
    // The third step goes back to the queue, so the round holds just the two lists and does not
    // return to the tool bar.
    for (const char* next : {"Lb_FilestoProcess", "lb_Status", "Lb_FilestoProcess"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.Find<QWidget>(next));
    }
}

void MainWindowTest::TheListWithTheFocusIsOutlined() {
    ShellFixture f;
    f.Create();
    f.Show();
    QVERIFY(QTest::qWaitForWindowActive(&f.Form()));
    QWidget* queue = f.Find<QWidget>("Lb_FilestoProcess");
    QWidget* status = f.Find<QWidget>("lb_Status");
    const QColor highlight = queue->palette().color(QPalette::Highlight);
    // Reads the leftmost column at half the height, where the outline runs straight down and no
    // corner gets in the way.
    const auto edge = [](QWidget* list) { return list->grab().toImage().pixelColor(0, list->height() / 2); };
    // At start the focus rests on the tool bar.
    QVERIFY(edge(queue) != highlight);
    QVERIFY(edge(status) != highlight);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(edge(queue), highlight);
    QVERIFY(edge(status) != highlight);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(edge(queue) != highlight);
    QCOMPARE(edge(status), highlight);
}

void MainWindowTest::TheQueueIsOutlinedWhileFilesAreDraggedOverTheWindow() {
    ShellFixture f;
    // The file has to be a real one, since the drop at the end starts a batch that decodes it.
    const QString input = f.WriteInput("in.uue", "in.bin", "x");
    f.Create();
    f.Show();
    QWidget* queue = f.Find<QWidget>("Lb_FilestoProcess");
    const QColor highlight = queue->palette().color(QPalette::Highlight);
    const auto outlined = [&] {
        // Looks at column 2, further in than column 0 where the focus outline is read.
        return queue->grab().toImage().pixelColor(2, queue->height() / 2) == highlight;
    };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(input)});
    QMimeData text;
    text.setText(QStringLiteral("no files"));
    // The events go to the native window and not to a widget, so they take Qt's own way through
    // the window to whatever accepts drops.
    QWindow* window = f.Form().windowHandle();
    for (QMimeData* data : {&text, &files}) {
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        // Only data that carries files may light up the queue; plain text must leave it as it is.
        QCOMPARE(outlined(), data == &files);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        QVERIFY(!outlined());
    }
    // A drag ends in either a leave or a drop, so the drop has to clear the outline itself.
    QVERIFY(DropOnWindow(f.Form(), &files));
    QVERIFY(!outlined());
    QTRY_VERIFY(f.Queue().isEmpty());
}

void MainWindowTest::EveryControlHasAnAccessibleName() {
    ShellFixture f;
    f.Create();
    // The two labels at the end have their own text for a name, so the name of lb_elapsed changes
    // with the time shown.
    const std::pair<const char*, const char*> names[] = {
        {"SpeedPanel", "Tool bar"},   {"OpenBtn", "Open"},          {"StopBtn", "Stop"},
        {"ExitBtn", "Exit"},          {"ResultsLink", "Results"},   {"Lb_FilestoProcess", "Queue"},
        {"lb_Status", "Status list"}, {"GaugeProcess", "Progress"}, {"StatusBar", "Status bar"},
        {"Label1", "Elapsed:"},       {"lb_elapsed", "00:00:00"},
    };
    for (const auto& [object, name] : names) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(f.Find<QWidget>(object));
        // The object name is the failure message, as the loop would not tell otherwise which
        // control has no interface.
        QVERIFY2(accessible != nullptr, object);
        QCOMPARE(accessible->text(QAccessible::Name), QString::fromLatin1(name));
    }
    // The status bar is read by its name; what it says is its description.
    f.Form().SetStatusText("Decoding: pic.gif");
    QCOMPARE(
        QAccessible::queryAccessibleInterface(f.Find<QWidget>("StatusBar"))->text(QAccessible::Description),
        QStringLiteral("Decoding: pic.gif"));
}

void MainWindowTest::TheGaugeTellsScreenReadersItsValue() {
    ShellFixture f;
    const QString input = f.WriteInput("in.uue", "pic.gif", RandomBytes(20000, 9));
    f.Create({input});
    Gauge* gauge = f.Find<Gauge>("GaugeProcess");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(gauge);
    QCOMPARE(accessible->role(), QAccessible::ProgressBar);
    QAccessibleValueInterface* value = accessible->valueInterface();
    QVERIFY(value != nullptr);
    // The window is created but not shown yet, and the batch has not begun, so the value is still
    // 0.
    QCOMPARE(value->currentValue().toInt(), 0);
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(value->currentValue().toInt(), 100);
    // Screen readers get a percentage from 0 to 100, whatever the size of the input in bytes.
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 100);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("100%"));
    // An input without a size has no end to measure against: the range is empty.
    gauge->SetBytesRead(1234);
    // Minimum and maximum are then both 0, which is also how Qt's QProgressBar marks work of
    // unknown length.
    QCOMPARE(value->maximumValue().toInt(), 0);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("1234 bytes read"));
}

void MainWindowTest::AltXClosesTheWindow() {
    ShellFixture f;
    f.Create();
    f.Show();
    QVERIFY(QTest::qWaitForWindowActive(&f.Form()));
    QTest::keyClick(&f.Form(), Qt::Key_X, Qt::AltModifier);
    // Closing may finish in the event loop, so the check is repeated until the window is gone.
    QTRY_VERIFY(!f.Form().isVisible());
}

void MainWindowTest::ARunShowsItsProgressAndStatisticsOnTheWidgets() {
    ShellFixture f;
    const std::string bytes = RandomBytes(20000, 7);
    const QString input = f.WriteInput("in.uue", "pic.gif", bytes);
    f.Create({input});
    f.Show();
    // The batch runs while this wait turns the event loop, so the results below may be read only
    // after it.
    QTRY_VERIFY(f.Queue().isEmpty());
    // The decoded file is written beside its input, under the name that the input gives it.
    QCOMPARE(ReadFile(f.dir / "pic.gif"), bytes);
    QCOMPARE(f.StatusLines(), ExpectedStatusLines({input}));
    QCOMPARE(f.Find<Gauge>("GaugeProcess")->Text(), QStringLiteral("100%"));
    // The maximum is the size of the encoded input file and not the 20000 bytes that come out of
    // it.
    QCOMPARE(f.Find<Gauge>("GaugeProcess")->MaxValue(), static_cast<std::int64_t>(QFileInfo(input).size()));
    QCOMPARE(f.Find<QLabel>("lb_estimated")->text(), QStringLiteral("00:00:00"));
    QCOMPARE(f.StatusBarText(), QStringLiteral("1 file written"));
    // A label takes the width of each new text.
    const QLabel* elapsed = f.Find<QLabel>("lb_elapsed");
    QCOMPARE(elapsed->width(), elapsed->fontMetrics().horizontalAdvance(elapsed->text()));
    QVERIFY(f.dialogs.AllAnswersUsed());
    // With no file of that name there before, the run has no reason to ask anything.
    QVERIFY(f.dialogs.asked.isEmpty());
}

void MainWindowTest::StatusListKeepsItsNewestLineInViewUntilScrolledUp() {
    ShellFixture f;
    f.Create();
    f.Show();
    QListWidget* list = f.Find<QListWidget>("lb_Status");
    QScrollBar* bar = list->verticalScrollBar();
    // Counts on over all calls of append, so each line has its own number.
    int appended = 0;
    const auto append = [&](int count) {
        for (int i = 0; i < count; ++i) {
            f.Form().AppendStatusLine("line " + std::to_string(++appended));
        }
    };
    // Laid out and shown only once the event loop runs; until then the newest line has no place.
    const auto newestInView = [&] {
        // The whole rectangle of the last item has to lie in the view; a line cut off at the
        // bottom edge does not count.
        return list->viewport()->rect().contains(list->visualItemRect(list->item(list->count() - 1)));
    };
    append(40);
    QTRY_VERIFY(newestInView());
    // Shows that the list really had to scroll. If 40 lines fitted, the check above would hold
    // without any following.
    QVERIFY(bar->value() > 0);

    // Scrolled up to read: more lines leave the view where the user put it.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    const int maximumBefore = bar->maximum();
    append(10);
    // The bar counts in lines, so ten more lines raise its maximum by ten. Waiting for that makes
    // sure the list has taken them in before the position is checked.
    QTRY_COMPARE(bar->maximum(), maximumBefore + 10);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!newestInView());

    // Back at the end, it follows again.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // The user is back at the end, so the position at the moment of adding decides whether the
    // list follows, not whether it was once scrolled away.
    append(10);
    QTRY_VERIFY(newestInView());
}

void MainWindowTest::ALongStatusLineFitsTheListsWidthAndKeepsItsWholeTextAsTooltip() {
    ShellFixture f;
    f.Create();
    f.Show();
    QListWidget* list = f.Find<QListWidget>("lb_Status");
    const std::string line = "No member found in /srv/news/a-rather-long-directory-name/part-02-of-07.uue.";
    f.Form().AppendStatusLine("short");
    f.Form().AppendStatusLine(line);
    // However long, and also once the window is wider: no line is wider than the list shows.
    for (const int wider : {0, 200}) {
        // The first pass leaves the size as it is and the second adds 200 pixels, so the same
        // checks run before and after a resize.
        f.Form().resize(f.Form().size() + QSize(wider, 0));
        // A line as wide as the view is shortened when drawn and needs no horizontal scrolling.
        // The wait is for the list to be laid out at its new width.
        QTRY_COMPARE(list->visualItemRect(list->item(1)).width(), list->viewport()->width());
        QCOMPARE(list->visualItemRect(list->item(0)).width(), list->viewport()->width());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
    }
    QCOMPARE(list->item(1)->toolTip(), QString::fromStdString(line));
    // Cutting out the middle keeps both the start of the message and the file name at its end in
    // sight.
    QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
}

void MainWindowTest::EveryKindOfStatusLineKeepsItsWholeTextAsTooltipAndItsOwnLook() {
    ShellFixture f;
    // No member in it: its block is the line that names it, the statistics and a notice, the notice
    // being as long as the input's path, which the narrow list cuts.
    WriteFile(f.dir / "prose-without-any-member.txt", "Nothing encoded here.\n");
    const QString input = f.Path("prose-without-any-member.txt");
    f.Create({input});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    const QListWidget* list = f.Find<QListWidget>("lb_Status");
    const int last = list->count() - 1;
    QCOMPARE(list->item(0)->text(), "Input: " + input);
    QCOMPARE(list->item(last)->text(), "No member found in " + input + ".");
    // The rows between the first and the last are the statistics, which must have neither the bold
    // font nor an icon.
    for (int row = 0; row <= last; ++row) {
        const QListWidgetItem* item = list->item(row);
        QCOMPARE(item->toolTip(), item->text());
        // Bold only for the line naming the input, the warning sign only for the notice.
        QCOMPARE(item->font().bold(), row == 0);
        QCOMPARE(item->icon().isNull(), row != last);
    }
}

void MainWindowTest::AFifoIsReadToItsEndAndShowsTheBytesRead() {
    ShellFixture f;
    // The mail heading before the encoded data is part of the stream and so counts in the bytes
    // read.
    const std::string member =
        "Subject: over a FIFO\n\n" + GnuUuencode("pic.gif", RandomBytes(30000, 8), true);
    // Stays alive to the end of the test, so the stream has its writer for as long as the window
    // reads.
    StreamFeeder fifo(f.dir / "fifo", member, 8, 0);
    f.Create({f.Path("fifo")});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    // The bytes are made a second time, which works because the same arguments give the same
    // bytes.
    QVERIFY(ReadFile(f.dir / "pic.gif") == RandomBytes(30000, 8));
    // A FIFO has no size, so the gauge ends on a count of everything read instead of a percentage.
    QCOMPARE(f.Find<Gauge>("GaugeProcess")->Text(), QString::number(member.size()) + " bytes read");
    // Without a size no remaining time can be worked out, and the label is left empty instead of
    // showing zero.
    QCOMPARE(f.Find<QLabel>("lb_estimated")->text(), QString());
    QCOMPARE(f.StatusBarText(), QStringLiteral("1 file written"));
    QVERIFY(f.dialogs.asked.isEmpty());
}

void MainWindowTest::MessagesAreCaptionedWithTheExecutableName() {
    ShellFixture f;
    f.Create({f.Path("missing.uue")});
    f.Show();
    // An input that cannot be found still leaves the queue, so that a batch does not get stuck on
    // it.
    QTRY_VERIFY(f.Queue().isEmpty());
    // The caption is the name of this test's own executable, so renaming the test program changes
    // the expected text.
    QCOMPARE(f.dialogs.asked,
             QStringList{"message: main_window_test | File: " + f.Path("missing.uue") + " not Found."});
}

void MainWindowTest::ExistingOutputAsksWithTheFixedTitleFilterAndProposal() {
    ShellFixture f;
    const std::string bytes = RandomBytes(300, 8);
    WriteFile(f.dir / "PICTURE.ZIP", "keep me");
    // The name proposed in the question, PICTUR~1.ZIP, follows the old 8.3 form: the first six
    // letters, ~1 and the extension.
    const QString input = f.WriteInput("in.uue", "PICTURE.ZIP", bytes);
    f.dialogs.AnswerExisting(ExistingFileAnswer::Action::SaveAs);
    f.dialogs.AnswerSave(f.Path("other.zip"));
    f.Create({input});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    // Save as... in the question leads to the save dialog.
    QCOMPARE(f.dialogs.asked,
             (QStringList{"exists: Quenbrix | PICTURE.ZIP exists. | In " + f.Path("") + " | PICTUR~1.ZIP",
                          "save: File Exists, select name to save file as: |  | *.ZIP|All "
                          "Files | *.* | " +
                              f.Path("PICTURE.ZIP")}));
    // Save as... must leave the existing file untouched and put the new bytes under the chosen
    // name alone.
    QCOMPARE(ReadFile(f.dir / "PICTURE.ZIP"), std::string("keep me"));
    QCOMPARE(ReadFile(f.dir / "other.zip"), bytes);
    // The batch lists the name really written, with its 300 decoded bytes, and not the name given
    // in the input.
    QCOMPARE(f.LastBatchFiles(), QStringList{f.Path("other.zip") + " 300"});
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void MainWindowTest::ARelativeInputIsAskedAboutUnderTheFullNameOfItsMember() {
    ShellFixture f;
    WriteFile(f.dir / "PICTURE.ZIP", "keep me");
    f.WriteInput("in.uue", "PICTURE.ZIP", "new");
    // A file of the same name in the current directory, which a dialog given "dir/PICTURE.ZIP" would
    // show and hand back instead.
    const QString before = QDir::currentPath();
    // The current directory belongs to the whole process, so the old one is kept to be put back
    // after the run.
    QVERIFY(QDir::setCurrent(QString::fromStdString(f.dir.path())));
    QVERIFY(QDir().mkdir("sub"));
    QVERIFY(QDir::setCurrent("sub"));
    f.dialogs.AnswerExisting(ExistingFileAnswer::Action::SaveAs);
    f.dialogs.AnswerSave(f.Path("other.zip"));
    // Seen from "sub", this is the input in f.dir, and its member therefore meets the PICTURE.ZIP
    // there.
    f.Create({"../in.uue"});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    // Put back ahead of the comparisons, since a failing one returns from the function at once.
    QDir::setCurrent(before);
    // The full name is the current directory with the relative part added as it stands, so "/../"
    // stays in it.
    QCOMPARE(f.dialogs.asked, (QStringList{"exists: Quenbrix | PICTURE.ZIP exists. | In " + f.Path("sub") +
                                               "/../ | PICTUR~1.ZIP",
                                           "save: File Exists, select name to save file as: |  | *.ZIP|All "
                                           "Files | *.* | " +
                                               f.Path("sub") + "/../PICTURE.ZIP"}));
    QCOMPARE(ReadFile(f.dir / "other.zip"), std::string("new"));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void MainWindowTest::OpenIsDisabledWithItsGreyedGlyphDuringABatch() {
    ShellFixture f;
    WriteFile(f.dir / "a.bin", "exists");
    const QString input = f.WriteInput("in.uue", "a.bin", "new");
    // The pointers are filled in after Create, but the lambda below captures them by reference and
    // runs only during the batch, when they are set.
    QAction* openItem = nullptr;
    QToolButton* openBtn = nullptr;
    bool itemEnabled = true;
    bool buttonEnabled = true;
    QImage shownGlyph;
    // The question about the existing file holds the batch still, which makes it the moment to
    // look at the window in the middle of a run.
    f.dialogs.existingAnswers.push_back([&] {
        itemEnabled = openItem->isEnabled();
        buttonEnabled = openBtn->isEnabled();
        shownGlyph = openBtn->grab().toImage();
        // A default reply ends the question, so the batch can go on and finish.
        return ExistingFileReply{};
    });
    f.Create({input});
    // Has to come before Show, as the lambda uses both pointers once the batch runs.
    openItem = f.Find<QAction>("OpenItem");
    openBtn = f.Find<QToolButton>("OpenBtn");
    const QImage enabledGlyph = openBtn->grab().toImage();
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QVERIFY(!itemEnabled);
    QVERIFY(!buttonEnabled);
    // The button draws the greyed image that we drew, not one that Qt derives from the coloured one.
    const QImage greyed = QImage(":/icons/open-disabled.png").convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!greyed.isNull());  // the glyphs are built into the program
    // Both images are brought to the same pixel format first, as QImage does not count images of
    // different formats as equal.
    QCOMPARE(openBtn->icon()
                 .pixmap(QSize(20, 20), QIcon::Disabled)
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32),
             greyed);
    // Compares what the user saw during the question with the button before the run, in case the
    // icon is right but is not drawn.
    QVERIFY(shownGlyph != enabledGlyph);
    QVERIFY(openItem->isEnabled());
    QVERIFY(openBtn->isEnabled());
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void MainWindowTest::HelpContentsOpensTopic1000BesideTheWindow() {
    ShellFixture f;
    f.Create();
    f.Show();
    HelpViewer& help = f.Form().Help();
    // Small enough to fit on the test screen's right of the window.
    help.resize(200, 300);
    // Triggering the action does the same as choosing the menu item, without opening the menu.
    f.Find<QAction>("Contents1")->trigger();
    QVERIFY(help.isVisible());
    QCOMPARE(help.CurrentContext(), 1000);
    QVERIFY(help.PageText().startsWith(QStringLiteral("To decode a file")));
    QVERIFY(help.PageText().contains(QStringLiteral("Putting files in the queue")));
    const QRect window = f.Form().frameGeometry();
    // QRect::right() is the last pixel inside the frame, so 1 is added to reach the first one
    // outside before the gap. The window manager may place the window late, hence the wait.
    QTRY_COMPARE(help.frameGeometry().topLeft(), QPoint(window.right() + 1 + kBesideGap, window.top()));
    QVERIFY(f.dialogs.asked.isEmpty());
}

void MainWindowTest::MissingHelpFileIsReportedByTheViewerItself() {
    ShellFixture f;
    // Has to be set before Create, which builds the window with this path.
    f.helpFile = f.dir / "nowhere/QUENBRIX.HLP";
    f.Create();
    f.Show();
    f.Find<QAction>("Contents1")->trigger();
    HelpViewer& help = f.Form().Help();
    QVERIFY(help.isVisible());
    QCOMPARE(help.CurrentContext(), -1);
    // The page names the path that was tried, so the user can see where the file was expected.
    QVERIFY(help.PageText().contains(QString::fromStdString(f.helpFile)));
    QVERIFY(f.dialogs.asked.isEmpty());
}

void MainWindowTest::MenuCommandsShowTheirDialogsModally_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dialog");  // the object name of the program's dialog
    QTest::addColumn<int>("result");      // what the user closes it with; the window ignores it
    // The column is declared as int and a row value must have exactly that type, so the enum value
    // is converted.
    QTest::newRow("Help, About...") << "About1"
                                    << "AboutBox" << int{QDialog::Accepted};
    QTest::newRow("File, Preferences...") << "PReferences1"
                                          << "DlgOptions" << int{QDialog::Rejected};
}

void MainWindowTest::MenuCommandsShowTheirDialogsModally() {
    QFETCH(QString, action);
    QFETCH(QString, dialog);
    QFETCH(int, result);
    ShellFixture f;
    f.Create();
    f.Show();
    // The two dialogs have different classes, so one is cast to QDialog* to give both branches a
    // common type.
    QDialog* const expected =
        dialog == "AboutBox" ? static_cast<QDialog*>(&f.program->AboutBox()) : &f.program->OptionsDialog();
    QDialog* shown = nullptr;
    // The answer is called with the dialog that was opened. Its address is kept to show that it is
    // the program's own dialog and not another with the same name.
    f.dialogs.modalAnswers.push_back([&](QDialog& answered) {
        shown = &answered;
        return result;
    });
    f.Find<QAction>(action.toLatin1().constData())->trigger();
    QCOMPARE(f.dialogs.asked, QStringList{"modal: " + dialog});
    // If no dialog opened, shown would still be null and differ from the expected one.
    QCOMPARE(shown, expected);
    QVERIFY(f.dialogs.AllAnswersUsed());
}

// Makes a main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
