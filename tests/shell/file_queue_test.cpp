// The file queue: the command line, the open command and drops, batches and what may happen during one.
#include <sys/stat.h>
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "forwarding_file_system.h"
#include "main_window/batch_results.h"
#include "posting_fixtures.h"
#include "run/uu_decode.h"
#include "shell_fixture.h"
#include "uu_fixtures.h"
#include "yenc_fixtures.h"

using namespace quenbrix;
using namespace quenbrix::test;

namespace {

// The real file system, except that looking up a name ending in "boom.uue" throws, as an unforeseen
// failure deep inside a run would.
class ExplodingFileSystem final : public ForwardingFileSystem {
public:
    EntryKind Lookup(const std::string& path, bool followLinks) override {
        // The match is on the end of the path, so the fixture's directory in front of the name
        // does not matter: any path to boom.uue throws, while a.uue and c.uue go through to the
        // real file system.
        if (path.ends_with("boom.uue")) {
            throw std::runtime_error("disk on fire");
        }
        return ForwardingFileSystem::Lookup(path, followLinks);
    }
};

// The real file system, calling `onRead` before each block read with the number of the read.
class WatchedReads final : public ForwardingFileSystem {
public:
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
        // Reads are counted only while a callback is set, so a test that looks at `reads` has to
        // set `onRead` first.
        if (onRead) {
            // The count goes up before the call, so the first read is number 1. The callback runs
            // before any bytes are fetched, and what it triggers happens while the decoder is
            // inside this read.
            onRead(++reads);
        }
        return ForwardingFileSystem::ReadAt(fd, buffer, count, offset);
    }
    // One count for the whole object, not one per file: reads of an earlier input move the number
    // at which a later input is reached.
    int reads = 0;
    std::function<void(int)> onRead;
};

// A drop of `files` as a file manager makes it, with one web address that is not a local file.
std::unique_ptr<QMimeData> FileDrop(const QStringList& files) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls << QUrl::fromLocalFile(file);
    }
    // The web address rides along in each drop. Tests that compare the queue with the local files
    // alone therefore also check that it was left out.
    urls << QUrl(QStringLiteral("https://example.org/not-a-file.uue"));
    data->setUrls(urls);
    return data;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and each one builds its own ShellFixture,
// so no queue, settings or files carry over. A slot whose name ends in _data only fills the table
// for the slot of the same name, which then runs once per row. Most tests prepare inputs and
// answers, create the program, show it and wait for the queue to empty. A file leaves the queue
// only after its decoding, so an empty queue means the last file is done too.
class FileQueueTest : public QObject {
    Q_OBJECT
private slots:
    void CommandLineIsDecodedInOrderOnlyOnceStartUpIsDone();
    void NoArgumentsQueueAndDecodeNothing();
    void MissingCommandLineFileIsReportedAndTheNextStillDecoded();
    void OpenStartsInTheStartDirectory_data();
    void OpenStartsInTheStartDirectory();
    void OpenReplacesTheQueueAndEveryBatchStartsWithAnEmptyStatusList();
    void CancelledOpenChangesNothingNotEvenTheStatusList();
    void DropAppendsLocalFilesAndDecodesThemInOrder();
    void DroppedDirectoryQueuesItsRegularFilesSortedByName();
    void EmptyQueueShowsAHintWhileNothingIsQueued();
    void DropDuringARunIsDecodedByTheRunningBatch();
    void DeleteTakesTheChosenFilesOutOfTheQueueButNeverTheOneBeingDecoded();
    void APartTakesTheQueuedPartsOfItsPostingWithItAndTheyLeaveTheQueueTogether();
    void DeleteDuringAPostingLeavesItsPartsAlone();
    void AYencPostingWithAPartMissingIsFilledWithZerosOnlyWithItsOption_data();
    void AYencPostingWithAPartMissingIsFilledWithZerosOnlyWithItsOption();
    void StopDuringALargeMemberRemovesItAndKeepsTheRestOfTheQueue_data();
    void StopDuringALargeMemberRemovesItAndKeepsTheRestOfTheQueue();
    void AMemberNamedAfterAFileOfTheBatchNeverReplacesIt();
    void Base64MembersOfEveryLineWidthDecodeToTheirPayload();
    void CloseDuringABatchEndsTheProgramWhenTheBatchEnds();
    void UncaughtErrorShowsTheErrorBoxAndKeepsTheRestOfTheQueue();
};

void FileQueueTest::CommandLineIsDecodedInOrderOnlyOnceStartUpIsDone() {
    ShellFixture f;
    // RandomBytes has to give the same bytes for the same arguments, as the expected payload is
    // generated again below instead of being kept. The two inputs differ in seed and length, so
    // swapped outputs would be noticed.
    const QString a = f.WriteInput("A.UUE", "a.bin", RandomBytes(100, 1));
    const QString b = f.WriteInput("B.UUE", "b.bin", RandomBytes(9000, 2));
    f.Create({a, b});
    // Queued, not yet decoded: the about box exists and the window is not even shown.
    QCOMPARE(f.Queue(), (QStringList{a, b}));
    QVERIFY(!Exists(f.dir / "a.bin"));
    f.Show();
    // QTRY_VERIFY runs the event loop between its checks, and that is what lets the posted batch
    // run. A plain QVERIFY here would look at the queue before anything was decoded.
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(ReadFile(f.dir / "a.bin"), RandomBytes(100, 1));
    QCOMPARE(ReadFile(f.dir / "b.bin"), RandomBytes(9000, 2));
    // Both files' lines, A's first, in one status list.
    QCOMPARE(f.StatusLines(), ExpectedStatusLines({a, b}));
}

void FileQueueTest::NoArgumentsQueueAndDecodeNothing() {
    ShellFixture f;
    f.Create();
    f.Show();
    // Anything posted at creation would run now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(f.Queue().isEmpty());
    QVERIFY(f.StatusLines().isEmpty());
    QVERIFY(f.dialogs.asked.isEmpty());
}

void FileQueueTest::MissingCommandLineFileIsReportedAndTheNextStillDecoded() {
    ShellFixture f;
    const QString b = f.WriteInput("B.UUE", "b.bin", "bee");
    // The missing file comes first, so b.bin can only appear if the batch goes on after the
    // failure.
    f.Create({QStringLiteral("missing.uue"), b});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    // Comparing the whole list of dialogs proves that there was exactly one message and no other
    // question.
    QCOMPARE(f.dialogs.asked, QStringList{"message: file_queue_test | File: missing.uue not Found."});
    QCOMPARE(ReadFile(f.dir / "b.bin"), std::string("bee"));
}

void FileQueueTest::OpenStartsInTheStartDirectory_data() {
    QTest::addColumn<QString>("startDir");
    QTest::addColumn<bool>("settingsAtHome");  // as an installed program's are
    QTest::addColumn<QString>("expected");
    QTest::newRow("Default is the executable's directory")
        << "Default" << false << QString::fromStdString(ExecutableDirectory());
    QTest::newRow("Default, the settings at home: the home directory") << "Default" << true << "/home/ann/";
    QTest::newRow("a directory") << "/srv/news/" << true << "/srv/news/";
    // In lower case the word is taken as an ordinary directory and reaches the dialog unchanged.
    QTest::newRow("the marker is case-sensitive") << "default" << false << "default";
}

void FileQueueTest::OpenStartsInTheStartDirectory() {
    QFETCH(QString, startDir);
    QFETCH(bool, settingsAtHome);
    QFETCH(QString, expected);
    ShellFixture f;
    // The fixture's start directory has to be in place before Create, while the StartDir setting
    // can only be changed afterwards, when the program and its settings exist.
    if (settingsAtHome) {
        f.startDirectory = {"/home/ann/", true};
    }
    f.Create();
    f.program->Settings().StartDir = startDir.toStdString();
    // An empty answer cancels the dialog. The test needs only the question, which records the
    // directory and the filters offered.
    f.dialogs.openAnswers.push_back({});
    f.Find<QToolButton>("OpenBtn")->click();
    // UUE files first, as always (with uuencode's base64 members); then the mail and news files
    // that carry the sample and real attachments, yEnc and XX files, and everything.
    QCOMPARE(f.dialogs.asked, QStringList{"open: " + expected +
                                          " | UUE files (*.uue *.uu *.b64)|*.uue *.uu *.b64"
                                          "|Mail and news files (*.eml *.txt *.mbox *.mbx *.msg *.nws)"
                                          "|*.eml *.txt *.mbox *.mbx *.msg *.nws"
                                          "|yEnc and XX files (*.yenc *.ync *.xxe)|*.yenc *.ync *.xxe"
                                          "|All files (*)|*"});
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileQueueTest::OpenReplacesTheQueueAndEveryBatchStartsWithAnEmptyStatusList() {
    ShellFixture f;
    const QString first = f.WriteInput("first.uue", "first.bin", "1");
    const QStringList chosen = {f.WriteInput("x.uue", "x.bin", "x"), f.WriteInput("y.uue", "y.bin", "y"),
                                f.WriteInput("z.uue", "z.bin", "z")};
    f.Create({first});
    f.Show();
    // The first batch has to finish before the open command, so that its lines are in the status
    // list and the later comparison can show that they were cleared.
    QTRY_VERIFY(f.Queue().isEmpty());
    f.dialogs.AnswerOpen(chosen);
    // The open command decodes before trigger() returns, unlike a drop, which posts its batch.
    // That is why the checks below do not wait.
    f.Find<QAction>("OpenItem")->trigger();
    QVERIFY(f.Queue().isEmpty());
    for (const char* name : {"x.bin", "y.bin", "z.bin"}) {
        QVERIFY(Exists(f.dir / name));
    }
    // Only the three chosen files may appear. Lines of first.uue would mean that the new batch had
    // added to the old list.
    QCOMPARE(f.StatusLines(), ExpectedStatusLines(chosen));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileQueueTest::CancelledOpenChangesNothingNotEvenTheStatusList() {
    ShellFixture f;
    f.Create({f.WriteInput("in.uue", "in.bin", "data")});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    const QStringList before = f.StatusLines();
    // Guards the comparison below: with an empty list before the cancelled command, a command that
    // cleared the list would pass unnoticed.
    QVERIFY(!before.isEmpty());
    f.dialogs.openAnswers.push_back({});
    f.Find<QAction>("OpenItem")->trigger();
    QCOMPARE(f.StatusLines(), before);
    QVERIFY(f.Queue().isEmpty());
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileQueueTest::DropAppendsLocalFilesAndDecodesThemInOrder() {
    ShellFixture f;
    const QStringList dropped = {f.WriteInput("one.uue", "one.bin", RandomBytes(50, 3)),
                                 f.WriteInput("two.uue", "two.bin", RandomBytes(5000, 4))};
    f.Create();
    f.Show();
    const auto data = FileDrop(dropped);
    QVERIFY(DropOnWindow(f.Form(), data.get()));
    // Checked before the event loop runs again: the drop has filled the queue, but its batch is
    // only posted, so both files must still be there.
    QCOMPARE(f.Queue(), dropped);
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(ReadFile(f.dir / "one.bin"), RandomBytes(50, 3));
    QCOMPARE(ReadFile(f.dir / "two.bin"), RandomBytes(5000, 4));
    QCOMPARE(f.StatusLines(), ExpectedStatusLines(dropped));
}

void FileQueueTest::DroppedDirectoryQueuesItsRegularFilesSortedByName() {
    namespace fs = std::filesystem;
    ShellFixture f;
    const QString single = f.WriteInput("single.uue", "single.bin", "s");
    fs::create_directories(f.dir / "news/sub");
    fs::create_directory(f.dir / "empty");
    // Byte order: capitals before lower case.
    for (const char* name : {"b.uue", "a.uue", "C.eml"}) {
        // The member is named after the first letter and its payload is the file's own name: b.uue
        // holds b.bin with the text "b.uue", which is checked after the run.
        f.WriteInput(std::string("news/") + name, std::string(name).substr(0, 1) + ".bin", name);
    }
    f.WriteInput("news/sub/deep.uue", "deep.bin", "not queued: below the directory");
    // A link to a file counts as a regular file and is queued under the link's own path. Its
    // target lies outside the dropped directory, so it cannot get into the queue by itself.
    fs::create_symlink(f.WriteInput("elsewhere.uue", "linked.bin", "l").toStdString(),
                       f.dir / "news/link-to-a-file.uue");
    // A link to a directory is neither queued nor followed; otherwise deep.uue would come in
    // through it.
    fs::create_directory_symlink(f.dir / "news/sub", f.dir / "news/link-to-a-directory");
    // Opening a FIFO for reading normally blocks until something writes to it, so a queued FIFO
    // could hang the batch.
    QVERIFY(mkfifo((f.dir / "news/fifo").c_str(), 0600) == 0);
    f.Create();
    f.Show();
    const auto data = FileDrop({single, f.Path("news")});
    QVERIFY(DropOnWindow(f.Form(), data.get()));
    // Sorting applies within the directory, not to the drop as a whole: single.uue stays in front
    // because it was dropped first. Then come C (0x43), a (0x61), b (0x62) and l (0x6C).
    const QStringList queued = {single, f.Path("news/C.eml"), f.Path("news/a.uue"), f.Path("news/b.uue"),
                                f.Path("news/link-to-a-file.uue")};
    QCOMPARE(f.Queue(), queued);
    QTRY_VERIFY(f.Queue().isEmpty());
    QVERIFY(f.dialogs.asked.isEmpty());  // the directory itself was not handed to the run
    QCOMPARE(ReadFile(f.dir / "news/b.bin"), std::string("b.uue"));
    QVERIFY(!Exists(f.dir / "news/sub/deep.bin"));
    QCOMPARE(f.StatusLines(), ExpectedStatusLines(queued));

    // An empty directory queues nothing and starts no batch: the last batch's lines stay.
    const auto empty = FileDrop({f.Path("empty")});
    QVERIFY(DropOnWindow(f.Form(), empty.get()));
    QCoreApplication::processEvents();
    QVERIFY(f.Queue().isEmpty());
    QCOMPARE(f.StatusLines(), ExpectedStatusLines(queued));
}

void FileQueueTest::EmptyQueueShowsAHintWhileNothingIsQueued() {
    ShellFixture f;
    // The existing out.bin makes the run ask what to do with it, which gives the test a point in
    // the middle of the batch at which to look at the hint.
    WriteFile(f.dir / "out.bin", "exists");
    const QString input = f.WriteInput("in.uue", "out.bin", "new");
    QLabel* hint = nullptr;
    // Starts as true so that the check after the run fails if the question was never asked. `hint`
    // is captured by reference and is set before the window is shown, hence before the callback
    // can run.
    bool shownDuringTheBatch = true;
    f.dialogs.existingAnswers.push_back([&] {
        shownDuringTheBatch = hint->isVisible();
        return ExistingFileReply{};
    });
    f.Create({input});
    const QListWidget* queue = f.Find<QListWidget>("Lb_FilestoProcess");
    hint = queue->findChild<QLabel*>(QStringLiteral("EmptyListHint"));
    QVERIFY(hint != nullptr);
    QCOMPARE(hint->text(), QStringLiteral("Drop uuencoded files here or use File, Open..."));
    // Light: in the colour of placeholder text, not in the list's own.
    QCOMPARE(hint->palette().color(hint->foregroundRole()),
             queue->palette().color(QPalette::PlaceholderText));
    // Without this the colour comparison above would prove nothing: a palette with equal colours
    // would pass with the list's ordinary text colour as well.
    QVERIFY(queue->palette().color(QPalette::PlaceholderText) != queue->palette().color(QPalette::Text));
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QVERIFY(!shownDuringTheBatch);
    QVERIFY(hint->isVisible());
    // The hint fills the list's whole visible area, so its geometry has to match the viewport's
    // rectangle, which starts at 0,0.
    QCOMPARE(hint->geometry(), queue->viewport()->rect());
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileQueueTest::DropDuringARunIsDecodedByTheRunningBatch() {
    ShellFixture f;
    const QString running = f.WriteInput("running.uue", "running.bin", RandomBytes(40000, 5));
    const QString late = f.WriteInput("late.uue", "late.bin", RandomBytes(70, 6));
    f.Create({running});
    // Waiting in the event queue behind the run, so that the run itself handles it at a message turn.
    f.Form().winId();
    const auto data = FileDrop({late});
    // With true the drop is posted instead of being delivered at once. `data` has to stay alive
    // until the event is handled, and it does so as a local of this test.
    DropOnWindow(f.Form(), data.get(), true);
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(ReadFile(f.dir / "late.bin"), RandomBytes(70, 6));
    // One batch: the running file was not decoded a second time, and the list was not cleared between.
    QCOMPARE(f.StatusLines(), ExpectedStatusLines({running, late}));
    QVERIFY(f.dialogs.asked.isEmpty());
}

void FileQueueTest::DeleteTakesTheChosenFilesOutOfTheQueueButNeverTheOneBeingDecoded() {
    ShellFixture f;
    // The old a.bin is what makes the run stop and ask during a.uue, so that the callback below
    // acts while that file is being decoded.
    WriteFile(f.dir / "a.bin", "old");
    const QStringList files = {f.WriteInput("a.uue", "a.bin", "new"), f.WriteInput("b.uue", "b.bin", "b"),
                               f.WriteInput("c.uue", "c.bin", "c"), f.WriteInput("d.uue", "d.bin", "d")};
    QStringList queueAfterDelete;
    // While a.uue waits for the question about a.bin: everything chosen but c.uue, then Delete.
    f.dialogs.existingAnswers.push_back([&] {
        QListWidget* queue = f.Find<QListWidget>("Lb_FilestoProcess");
        queue->setFocus();
        queue->selectAll();
        // Item 2 is c.uue, so a, b and d remain selected when Delete is pressed.
        queue->item(2)->setSelected(false);
        QTest::keyClick(queue, Qt::Key_Delete);
        queueAfterDelete = f.Queue();
        return ExistingFileReply{};
    });
    f.Create(files);
    f.Show();
    QVERIFY(QTest::qWaitForWindowActive(&f.Form()));
    QTRY_VERIFY(f.Queue().isEmpty());
    // Of the selected a, b and d only b and d go: a.uue is being decoded and stays, and c.uue was
    // not selected. Neither b.bin nor d.bin may be written later.
    QCOMPARE(queueAfterDelete, (QStringList{files[0], files[2]}));
    QVERIFY(!Exists(f.dir / "b.bin"));
    QVERIFY(Exists(f.dir / "c.bin"));
    QVERIFY(!Exists(f.dir / "d.bin"));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileQueueTest::APartTakesTheQueuedPartsOfItsPostingWithItAndTheyLeaveTheQueueTogether() {
    ShellFixture f;
    // holiday.bin in three parts, gap.bin with its second part not queued, and two whole members.
    const std::string holiday = RandomBytes(6000, 21);
    const std::string gap = RandomBytes(6000, 22);
    // SplitAtLines returns the pieces in order, so h[0] is part 1 of 3. Below, the parts are
    // queued out of order with other files in between, which means they can only be put together
    // by their subjects.
    const std::vector<std::string> h = SplitAtLines(EncodeMember("holiday.bin", holiday), 3);
    const std::vector<std::string> g = SplitAtLines(EncodeMember("gap.bin", gap), 3);
    const auto part = [&](const std::string& file, const std::string& subject, const std::string& body) {
        WriteFile(f.dir / file, Article(subject, body));
        return f.Path(file);
    };
    const QStringList queued = {f.WriteInput("first.uue", "first.bin", "first"),
                                part("h2", "holiday.bin (2/3)", h[1]),
                                part("g3", "gap.bin (3/3)", g[2]),
                                f.WriteInput("last.uue", "last.bin", "last"),
                                part("h1", "holiday.bin (1/3)", h[0]),
                                part("g1", "gap.bin (1/3)", g[0]),
                                part("h3", "holiday.bin (3/3)", h[2])};
    f.Create(queued);
    // The queue as each input's block begins.
    QMap<QString, QStringList> queueAt;
    // The queue has to be recorded while the run is going on, so the test listens to the status
    // list's model. Each time a row is added, the last line is examined, and a block's opening
    // line triggers a copy of the queue.
    QObject::connect(f.Find<QListWidget>("lb_Status")->model(), &QAbstractItemModel::rowsInserted, [&] {
        const QString line = f.StatusLines().constLast();
        if (line.startsWith(QStringLiteral("Input: "))) {
            // "Input: " is seven characters long, so mid(7) leaves the file's path, or "posting"
            // and the member's name for a joined posting.
            queueAt[line.mid(7)] = f.Queue();
        }
    });
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(ReadFile(f.dir / "holiday.bin"), holiday);
    // The output has to be a prefix of the payload: part 3 must not be written straight after part
    // 1, where its bytes would sit at the wrong offset.
    QVERIFY(gap.starts_with(ReadFile(f.dir / "gap.bin")));
    QCOMPARE(ReadFile(f.dir / "last.bin"), std::string("last"));
    // One block each for the postings, while their parts are still queued, the parts of one posting then
    // gone at once: holiday.bin's with the second file, gap.bin's with the third.
    QCOMPARE(queueAt.keys(), (QStringList{queued[0], queued[3], "posting gap.bin", "posting holiday.bin"}));
    QCOMPARE(queueAt["posting holiday.bin"], queued.mid(1));
    // By now first.uue and all three holiday parts have left. Of the seven entries, indexes 2, 3
    // and 5 remain: g3, last.uue and g1.
    QCOMPARE(queueAt["posting gap.bin"], (QStringList{queued[2], queued[3], queued[5]}));
    QCOMPARE(queueAt[queued[3]], QStringList{queued[3]});
    QVERIFY(f.StatusLines().contains("Member gap.bin is missing part 2 of 3; it is incomplete."));
    // Seven queued files make four inputs: first.uue, the two postings and last.uue.
    QCOMPARE(f.Form().LastBatch().Inputs().size(), std::size_t{4});
}

void FileQueueTest::AYencPostingWithAPartMissingIsFilledWithZerosOnlyWithItsOption_data() {
    QTest::addColumn<bool>("incomplete");
    QTest::newRow("without the option: up to the gap") << false;
    QTest::newRow("with it: zeros in the gap") << true;
}

void FileQueueTest::AYencPostingWithAPartMissingIsFilledWithZerosOnlyWithItsOption() {
    QFETCH(bool, incomplete);
    ShellFixture f;
    // The option is written to the settings file before Create, so that the program starts with
    // it.
    WriteFile(f.iniFileName, std::string("[Config]\nIncompleteYenc=") + (incomplete ? "1" : "0") + "\n");
    const std::string payload = RandomBytes(9000, 24);
    // `from` and `to` are offsets into the payload, with `to` exclusive: part 1 is 0 to 3000 and
    // part 3 is 6000 to 9000.
    const auto part = [&](int number, std::size_t from, std::size_t to) {
        const std::string name = "y" + std::to_string(number);
        WriteFile(f.dir / name, Article("\"y.bin\" yEnc (" + std::to_string(number) + "/3)",
                                        EncodeYencPart("y.bin", payload, number, 3, from, to)));
        return f.Path(name);
    };
    // Part 2, bytes 3000 to 6000, is never queued, and part 3 comes before part 1, so the order
    // has to come from the part numbers.
    f.Create({part(3, 6000, 9000), part(1, 0, 3000)});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QVERIFY(f.StatusLines().contains("Member y.bin is missing part 2 of 3; it is incomplete."));
    // Without the option the file ends at the gap after 3000 bytes, and part 3 is not written
    // although it is there. With it the file has its full 9000 bytes, and part 3 keeps its true
    // offset behind 3000 zeros.
    std::string expected = payload.substr(0, 3000);
    if (incomplete) {
        expected = payload;
        std::fill(expected.begin() + 3000, expected.begin() + 6000, '\0');
    }
    QVERIFY(ReadFile(f.dir / "y.bin") == expected);
}

void FileQueueTest::DeleteDuringAPostingLeavesItsPartsAlone() {
    ShellFixture f;
    const std::string payload = RandomBytes(3000, 23);
    const std::vector<std::string> parts = SplitAtLines(EncodeMember("p.bin", payload), 2);
    WriteFile(f.dir / "p2", Article("p.bin (2/2)", parts[1]));
    WriteFile(f.dir / "p1", Article("p.bin (1/2)", parts[0]));
    const QStringList queued = {f.Path("p2"), f.WriteInput("other.uue", "other.bin", "x"), f.Path("p1")};
    WriteFile(f.dir / "p.bin", "old");
    QStringList queueAfterDelete;
    // While the posting waits for the question about p.bin: everything chosen, then Delete.
    f.dialogs.existingAnswers.push_back([&] {
        QListWidget* queue = f.Find<QListWidget>("Lb_FilestoProcess");
        queue->setFocus();
        queue->selectAll();
        QTest::keyClick(queue, Qt::Key_Delete);
        queueAfterDelete = f.Queue();
        // Replace lets the posting go on after the deletion, so the finished p.bin shows that both
        // parts were still used.
        return ExistingFileReply{ExistingFileAnswer::Action::Replace, false};
    });
    f.Create(queued);
    f.Show();
    QVERIFY(QTest::qWaitForWindowActive(&f.Form()));
    QTRY_VERIFY(f.Queue().isEmpty());
    // All three entries were selected, but only other.uue goes. p1 stays although it stands behind
    // it in the queue, because it belongs to the posting being decoded.
    QCOMPARE(queueAfterDelete, (QStringList{queued[0], queued[2]}));
    QCOMPARE(ReadFile(f.dir / "p.bin"), payload);
    QVERIFY(!Exists(f.dir / "other.bin"));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileQueueTest::StopDuringALargeMemberRemovesItAndKeepsTheRestOfTheQueue_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("File, Stop") << "menu";
    QTest::newRow("the Stop button") << "button";
    QTest::newRow("Escape") << "escape";
}

void FileQueueTest::StopDuringALargeMemberRemovesItAndKeepsTheRestOfTheQueue() {
    QFETCH(QString, how);
    ShellFixture f;
    WatchedReads files;
    const QStringList queue = {f.WriteInput("first.uue", "first.bin", "whole"),
                               f.WriteInput("big.uue", "big.bin", RandomBytes(2 << 20, 11)),
                               f.WriteInput("after1.uue", "after1.bin", "1"),
                               f.WriteInput("after2.uue", "after2.bin", "2")};
    // The program starts with an empty queue, because the Stop action has to be looked up and the
    // read callback set before any decoding. The drop further down starts the batch.
    f.Create(QStringList{}, files);
    f.Show();
    QVERIFY(QTest::qWaitForWindowActive(&f.Form()));
    auto* stopItem = f.Find<QAction>("StopItem");
    QVERIFY(!stopItem->isEnabled());
    bool enabledDuringTheBatch = false;
    // Well inside big.uue, some 2.8 MB of text read 256 KiB at a time.
    files.onRead = [&](int read) {
        // The count covers first.uue as well. One pass over big.uue takes about eleven reads (2.8
        // MB at 256 KiB each), so the fifth falls well before its end. Acting on a single number
        // also means that Stop is given only once.
        if (read != 5) {
            return;
        }
        enabledDuringTheBatch = stopItem->isEnabled() && f.Find<QToolButton>("StopBtn")->isEnabled();
        if (how == "menu") {
            stopItem->trigger();
        } else if (how == "button") {
            f.Find<QToolButton>("StopBtn")->click();
        } else {
            QTest::keyClick(&f.Form(), Qt::Key_Escape);
        }
    };
    const auto data = FileDrop(queue);
    QVERIFY(DropOnWindow(f.Form(), data.get()));
    // The drop posts the batch: it has run once something was read and it is over.
    QTRY_VERIFY(files.reads > 0 && !f.Form().IsDecoding());
    QVERIFY(enabledDuringTheBatch);
    // first.uue was complete before the stop, and stopping must not take back finished files.
    QCOMPARE(ReadFile(f.dir / "first.bin"), std::string("whole"));
    // The member being written is gone, and the status list says so in its input's block.
    QVERIFY(!Exists(f.dir / "big.bin"));
    const QStringList lines = f.StatusLines();
    const QString removed = QString::fromStdString(RemovedMessage(f.dir / "big.bin"));
    // indexOf gives -1 for a line that is absent, so a missing removal message fails this check
    // too. On failure the whole status list is printed.
    QVERIFY2(lines.indexOf(removed) > lines.indexOf("Input: " + queue[1]), qPrintable(lines.join('\n')));
    QVERIFY(!lines.contains("Input: " + queue[2]));
    // The rest of the queue waits, untouched.
    QCOMPARE(f.Queue(), queue.mid(2));
    QVERIFY(!Exists(f.dir / "after1.bin"));
    QCOMPARE(f.StatusBarText(), "Stopped: " + ResultsSummary(1, 1));
    QVERIFY(!stopItem->isEnabled());
    QVERIFY(f.Find<QAction>("OpenItem")->isEnabled());

    // Between batches every queued file can be taken out.
    QListWidget* list = f.Find<QListWidget>("Lb_FilestoProcess");
    list->setFocus();
    // Entry 0 is after1.uue. During a batch the file being decoded would be protected from Delete,
    // but with no batch running it goes and only after2.uue is left.
    list->item(0)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(f.Queue(), queue.mid(3));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileQueueTest::AMemberNamedAfterAFileOfTheBatchNeverReplacesIt() {
    // A.UUE holds a member named B.UUE, the next file of the batch; confirming its name must not
    // replace that file before it is decoded.
    ShellFixture f;
    const QString b = f.WriteInput("B.UUE", "b.bin", "the next file's member");
    // The bytes of B.UUE are kept from before the run, to prove afterwards that the input itself
    // was not touched.
    const std::string next = ReadFile(b.toStdString());
    const QString a = f.WriteInput("A.UUE", "B.UUE", "would replace B.UUE");
    f.dialogs.AnswerExisting(ExistingFileAnswer::Action::SaveAs);
    // The save dialog is answered with the very path that was in conflict, so the protection has
    // to hold for a name the user has confirmed as well.
    f.dialogs.AnswerSave(b);
    f.Create({a, b});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    QCOMPARE(ReadFile(b.toStdString()), next);
    QCOMPARE(ReadFile(f.dir / "b.bin"), std::string("the next file's member"));
    // Three dialogs in order: the question about the existing file, the save dialog and the
    // refusal, which is the last.
    QCOMPARE(f.dialogs.asked.size(), 3);
    QCOMPARE(f.dialogs.asked.back(),
             "message: file_queue_test | Error: Output File already exists and could not "
             "be deleted. " +
                 b + ": it is the input " + b + ".");
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileQueueTest::Base64MembersOfEveryLineWidthDecodeToTheirPayload() {
    // As coreutils base64 -w0, -w57 and -w76 (with CR LF) and uuencode -m write them.
    ShellFixture f;
    // 100000 leaves a remainder of 1 when divided by 3, so the last base64 group is padded.
    // Unwrapped, the payload is a single line of 133336 characters.
    const std::string payload = RandomBytes(100000, 14);
    // 57 is not a multiple of 4 (14 groups and one character), so base64 groups run across line
    // ends and lines cannot be decoded one by one. 76 is exactly 19 groups. All four members share
    // one file, so the end of each has to be found for the next to be decoded.
    WriteFile(f.dir / "in.uue", Base64Member("w0.bin", payload, 0) + Base64Member("w57.bin", payload, 57) +
                                    Base64Member("w76.bin", payload, 76, "\r\n") +
                                    GnuUuencode("m.bin", payload, true));
    f.Create({f.Path("in.uue")});
    f.Show();
    QTRY_VERIFY(f.Queue().isEmpty());
    for (const char* name : {"w0.bin", "w57.bin", "w76.bin", "m.bin"}) {
        QVERIFY2(ReadFile(f.dir / name) == payload, name);
    }
    // A check of the test's own encoder against a second decoder, so that a mistake in
    // Base64Member is not put down to the program.
    QVERIFY(GnuUudecode(Base64Member("w57.bin", payload, 57)) == payload);
    QVERIFY(f.dialogs.asked.isEmpty());
}

void FileQueueTest::CloseDuringABatchEndsTheProgramWhenTheBatchEnds() {
    ShellFixture f;
    const QString first = f.WriteInput("first.uue", "first.bin", RandomBytes(30000, 7));
    // The old second.bin brings up a question during the second file, and that is where the
    // window, the settings file and the status bar are examined.
    WriteFile(f.dir / "second.bin", "old");
    const QString second = f.WriteInput("second.uue", "second.bin", "new");
    bool visibleAtSecondFile = false;
    bool savedAtSecondFile = false;
    QString statusAtSecondFile;
    f.dialogs.existingAnswers.push_back([&] {
        visibleAtSecondFile = f.Form().isVisible();
        savedAtSecondFile = Exists(f.iniFileName);
        statusAtSecondFile = f.StatusBarText();
        return ExistingFileReply{ExistingFileAnswer::Action::Replace};
    });
    f.Create({first, second});
    // The queued call does not close the window here but when the event loop reaches it.
    QMetaObject::invokeMethod(&f.Form(), &QWidget::close, Qt::QueuedConnection);
    f.Form().show();
    // The window is visible once show() has returned, so this really waits for the delayed close.
    QTRY_VERIFY(!f.Form().isVisible());
    // The close saved the settings at once, and the window stayed until the batch was done.
    QVERIFY(visibleAtSecondFile);
    QVERIFY(savedAtSecondFile);
    // The status bar says so, before each of the run's own texts.
    QCOMPARE(statusAtSecondFile,
             QStringLiteral("Will close when the batch is done. first.uue: 1 file written"));
    QCOMPARE(f.StatusBarText(), QStringLiteral("Will close when the batch is done. 2 files written"));
    QVERIFY(f.Queue().isEmpty());
    QCOMPARE(ReadFile(f.dir / "second.bin"), std::string("new"));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

void FileQueueTest::UncaughtErrorShowsTheErrorBoxAndKeepsTheRestOfTheQueue() {
    ShellFixture f;
    ExplodingFileSystem files;
    const QString a = f.WriteInput("a.uue", "a.bin", "a");
    const QString boom = f.WriteInput("boom.uue", "boom.bin", "b");
    const QString c = f.WriteInput("c.uue", "c.bin", "c");
    f.Create({a, boom, c}, files);
    f.Show();
    // The wait is for the error box, not for an empty queue, because the failed batch leaves files
    // behind and the queue would not empty.
    QTRY_COMPARE(f.dialogs.asked, QStringList{"error: Quenbrix | disk on fire."});
    // boom.uue stays at the front because its decoding never finished, while a.uue was done and
    // had left.
    QCOMPARE(f.Queue(), (QStringList{boom, c}));
    QVERIFY(Exists(f.dir / "a.bin"));
    QVERIFY(!Exists(f.dir / "c.bin"));
    // The program goes on: the next batch replaces the queue and runs.
    QVERIFY(!f.Form().IsDecoding());
    QVERIFY(f.Find<QAction>("OpenItem")->isEnabled());
    // Opening only c.uue has to drop boom.uue from the queue; if it were still there, the new
    // batch would throw again.
    f.dialogs.AnswerOpen({c});
    f.Find<QAction>("OpenItem")->trigger();
    QVERIFY(f.Queue().isEmpty());
    QVERIFY(Exists(f.dir / "c.bin"));
    QVERIFY(f.dialogs.AllAnswersUsed());
}

// Supplies main(), which creates the application object and runs the slots. The class with
// Q_OBJECT is defined in this .cpp file, so the generated moc code has to be included below it.
QTEST_MAIN(FileQueueTest)
#include "file_queue_test.moc"
