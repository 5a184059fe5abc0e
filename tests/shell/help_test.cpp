// The help file format, the help file that we ship, and the viewer.
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

#include "dialogs/help_file.h"
#include "dialogs/help_viewer.h"
#include "dialogs/place_beside.h"
#include "platform/executable_paths.h"
#include "temp_dir.h"

using namespace quenbrix;
using quenbrix::test::TempDir;
using quenbrix::test::WriteFile;

// Three things are tested here: HelpFile on files written to a temporary directory, HelpViewer
// through its clicks and keys, and PlaceBeside on plain rectangles that need no window.
class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void ShippedHelpHasContentsAndEveryLinkLeadsToATopic();
    void TopicsAreKeyedByContextNumber();
    void DamagedFilesAreRefusedWithAReason_data();
    void DamagedFilesAreRefusedWithAReason();
    void BareNameIsLookedUpBesideTheExecutable();
    void ViewerFollowsLinksGoesBackAndReportsMissingTopics();
    void CloseButtonEscapeAndCtrlWCloseTheViewer_data();
    void CloseButtonEscapeAndCtrlWCloseTheViewer();
    void PlaceBesideTakesASideWithRoom_data();
    void PlaceBesideTakesASideWithRoom();
};

void HelpTest::ShippedHelpHasContentsAndEveryLinkLeadsToATopic() {
    HelpFile help;
    QVERIFY2(help.Load(QUENBRIX_HELP_FILE), qPrintable(help.ErrorText()));
    QVERIFY(help.Topic(kHelpContentsContext) != nullptr);
    // Captures what stands between double quotes after href=, so a link written with single quotes
    // would go unchecked.
    const QRegularExpression link(QStringLiteral("href=\"([^\"]*)\""));
    int links = 0;
    for (const auto& [context, topic] : help.Topics()) {
        QVERIFY2(!topic.title.isEmpty(), qPrintable(QString::number(context)));
        for (const auto& match : link.globalMatch(topic.html)) {
            const QString target = match.captured(1);
            // "topic:" has six characters, so mid(6) turns "topic:20" into "20". Text that is no
            // number becomes 0 and then passes only if there is a topic 0.
            QVERIFY2(target.startsWith("topic:") && help.Topic(target.mid(6).toInt()) != nullptr,
                     qPrintable(QStringLiteral("%1 links to %2").arg(context).arg(target)));
            ++links;
        }
    }
    // Without this, a pattern that matched nothing would let the test pass with no link checked.
    QVERIFY(links > 0);
}

void HelpTest::TopicsAreKeyedByContextNumber() {
    TempDir dir;
    // The sample puts a comment before the first topic, numbers the topics out of order and leaves
    // spaces after one title. A body runs up to the next @topic line and keeps its line end; the
    // title loses its trailing spaces.
    WriteFile(dir / "h.hlp", "# comment\n@topic 1000 Contents\n<p>one</p>\n@topic 7 Seven  \n<p>7</p>\n");
    HelpFile help;
    QVERIFY(help.Load(dir / "h.hlp"));
    QCOMPARE(help.Topics().size(), std::size_t{2});
    QCOMPARE(help.Topic(1000)->title, QStringLiteral("Contents"));
    QCOMPARE(help.Topic(1000)->html, QStringLiteral("<p>one</p>\n"));
    QCOMPARE(help.Topic(7)->title, QStringLiteral("Seven"));
    // An unknown number gives a null pointer, so callers have to check the result before they use
    // it.
    QVERIFY(help.Topic(8) == nullptr);
}

// The reason is looked for inside the error text, so the rest of the wording may change as long as
// this part stays.
void HelpTest::DamagedFilesAreRefusedWithAReason_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QByteArray() << "no topics";
    QTest::newRow("comments only") << QByteArray("# nothing\n") << "no topics";
    QTest::newRow("number missing") << QByteArray("@topic Contents\n") << "line 1";
    QTest::newRow("title missing") << QByteArray("@topic 1000\n") << "line 1";
    QTest::newRow("number twice") << QByteArray("@topic 1 A\nx\n@topic 1 B\n") << "line 3";
}

void HelpTest::DamagedFilesAreRefusedWithAReason() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    TempDir dir;
    WriteFile(dir / "h.hlp", content.toStdString());
    HelpFile help;
    QVERIFY(!help.Load(dir / "h.hlp"));
    QVERIFY2(help.ErrorText().contains(reason), qPrintable(help.ErrorText()));
    // A failed load leaves no topics behind, not even the good first one of the "number twice"
    // row.
    QVERIFY(help.Topics().empty());
}

void HelpTest::BareNameIsLookedUpBesideTheExecutable() {
    HelpViewer viewer("QUENBRIX.HLP");
    // Name and directory are joined with nothing between them, so the directory has to end in its
    // own separator.
    QCOMPARE(viewer.HelpFilePath(), ExecutableDirectory() + "QUENBRIX.HLP");
    // A name that comes with a directory is kept as given. The test creates no file there and
    // compares just the path.
    HelpViewer elsewhere("/opt/help/QUENBRIX.HLP");
    QCOMPARE(elsewhere.HelpFilePath(), std::string("/opt/help/QUENBRIX.HLP"));
}

void HelpTest::ViewerFollowsLinksGoesBackAndReportsMissingTopics() {
    TempDir dir;
    // Topic 30 is linked but left out, so that following its link leads to the viewer's report of
    // a missing topic.
    WriteFile(dir / "h.hlp",
              "@topic 1000 Contents\n<a href=\"topic:20\">Twenty</a> <a href=\"topic:30\">Thirty</a>\n"
              "@topic 20 Twenty\n<p>Page twenty</p>\n");
    HelpViewer viewer(dir / "h.hlp");
    viewer.ShowTopic(kHelpContentsContext);
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.CurrentContext(), 1000);
    // The lookup goes by object name and gives null if the viewer's widget is renamed.
    QTextBrowser* text = viewer.findChild<QTextBrowser*>("TopicText");
    // Emitting the signal stands for a click on the link and spares the test from finding where
    // the link is drawn.
    emit text->anchorClicked(QUrl(QStringLiteral("topic:20")));
    QCOMPARE(viewer.CurrentContext(), 20);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Quenbrix Help: Twenty"));
    QTest::mouseClick(viewer.findChild<QWidget*>("BackBtn"), Qt::LeftButton);
    QCOMPARE(viewer.CurrentContext(), 1000);
    emit text->anchorClicked(QUrl(QStringLiteral("topic:30")));
    // The report of a missing topic has the context -1. It still counts as a page of its own for
    // Back, which returns from it to 1000.
    QCOMPARE(viewer.CurrentContext(), -1);
    QVERIFY(viewer.PageText().contains("has no topic 30"));
    QTest::mouseClick(viewer.findChild<QWidget*>("BackBtn"), Qt::LeftButton);
    QCOMPARE(viewer.CurrentContext(), 1000);
}

void HelpTest::CloseButtonEscapeAndCtrlWCloseTheViewer_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Close button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Ctrl+W") << "ctrl+w";
}

void HelpTest::CloseButtonEscapeAndCtrlWCloseTheViewer() {
    QFETCH(QString, how);
    HelpViewer viewer(QUENBRIX_HELP_FILE);
    viewer.ShowTopic(kHelpContentsContext);
    // Keys reach the viewer reliably only once its window is active.
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    // The keys work wherever the focus is in the viewer, in the page too.
    QWidget* page = viewer.findChild<QTextBrowser*>("TopicText");
    page->setFocus();
    if (how == "button") {
        QTest::mouseClick(viewer.findChild<QWidget*>("CloseBtn"), Qt::LeftButton);
    } else if (how == "escape") {
        QTest::keyClick(page, Qt::Key_Escape);
    } else {
        QTest::keyClick(page, Qt::Key_W, Qt::ControlModifier);
    }
    QTRY_VERIFY(!viewer.isVisible());
    // It opens again as it was.
    viewer.ShowTopic(kHelpContentsContext);
    // This is the same viewer object, which lives on the stack, so closing may hide it but must
    // not delete it.
    QVERIFY(viewer.isVisible());
}

void HelpTest::PlaceBesideTakesASideWithRoom_data() {
    QTest::addColumn<QRect>("anchor");  // the main window, frame included
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("placed");
    // On a screen of 1000 x 700 whose free area starts below a 30-pixel panel.
    QTest::newRow("room on the right") << QRect(40, 40, 529, 295) << QSize(300, 400) << QPoint(577, 40);
    // On the right, 937 + 300 would pass 1000; on the left, 400 - 8 - 300 = 92 fits.
    QTest::newRow("room on the left only") << QRect(400, 100, 529, 295) << QSize(300, 400) << QPoint(92, 100);
    // 371 pixels are free on the right and 100 on the left, too few for 560. The wider side wins
    // and the window is pushed back to 1000 - 560 = 440, over the anchor.
    QTest::newRow("no room: the right has more")
        << QRect(100, 100, 529, 295) << QSize(560, 440) << QPoint(440, 100);
    // Here the left has 400 free pixels and the right 71; 400 - 8 - 560 is negative, so x becomes
    // 0.
    QTest::newRow("no room: the left has more")
        << QRect(400, 100, 529, 295) << QSize(560, 440) << QPoint(0, 100);
    // 500 + 400 would pass the bottom at 700, so the top moves up to 300.
    QTest::newRow("pushed up to keep the bottom on the screen")
        << QRect(40, 500, 529, 295) << QSize(300, 400) << QPoint(577, 300);
    QTest::newRow("pushed down below the panel")
        << QRect(40, 0, 529, 295) << QSize(300, 400) << QPoint(577, 30);
    // When neither direction fits, the top left corner of the free area wins over the far edges,
    // which keeps the title bar in reach.
    QTest::newRow("larger than the screen") << QRect(40, 40, 529, 295) << QSize(1200, 900) << QPoint(0, 30);
}

void HelpTest::PlaceBesideTakesASideWithRoom() {
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QPoint, placed);
    // The free area starts at y = 30 and is 670 high, so its bottom is at 700.
    QCOMPARE(PlaceBeside(anchor, size, QRect(0, 30, 1000, 670)), placed);
}

QTEST_MAIN(HelpTest)
#include "help_test.moc"
