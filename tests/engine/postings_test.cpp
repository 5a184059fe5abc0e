// Split postings: the counters read from subjects, the parts found in articles and mailboxes, their
// grouping, order, copies and gaps, the plan of runs, and the input assembled from byte ranges.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "forwarding_file_system.h"
#include "io/file_buffer.h"
#include "posting_fixtures.h"
#include "postings/assembled_input.h"
#include "postings/part_index.h"
#include "postings/part_subject.h"
#include "postings/posting_plan.h"
#include "recording_view.h"
#include "temp_dir.h"
#include "uu_fixtures.h"
#include "yenc_fixtures.h"

namespace quenbrix::test {
namespace {

TEST(PartSubject, EachFormGivesNumberCountAndTheKeyItsPartsShare) {
    struct Case {
        const char* subject;
        std::uint32_t number;  // 0: no counter taken
        std::uint32_t total;
        const char* key;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"holiday.zip (2/5)", 2, 5, "holiday.zip", "holiday.zip"},
        {"holiday.zip [2/5]", 2, 5, "holiday.zip", "holiday.zip"},
        {"holiday.zip - part 2 of 5", 2, 5, "holiday.zip", "holiday.zip"},
        {"holiday.zip 2 of 5", 2, 5, "holiday.zip", "holiday.zip"},
        {"holiday.zip (Part 2 of 5)", 2, 5, "holiday.zip", "holiday.zip"},
        {"\"holiday.zip\" yEnc (02/05)", 2, 5, "\"holiday.zip\" yEnc", "holiday.zip"},
        {"  holiday.zip   ( 002 / 005 )  ", 2, 5, "holiday.zip", "holiday.zip"},
        {"Re: [alt.binaries.pictures] Re: holiday.zip (2/5)", 2, 5, "holiday.zip", "holiday.zip"},
        // Parentheses win over brackets; a set's "[1/8]" stays in the key, which tells its files apart.
        {"[1/8] - \"a.part1.rar\" yEnc (03/50) 15000000", 3, 50, "[1/8] - \"a.part1.rar\" yEnc 15000000",
         "a.part1.rar"},
        {"pics [3/4] (1/2)", 1, 2, "pics [3/4]", "pics [3/4]"},
        // A description counted from 0, a number past its count, no counter at all, a date.
        {"holiday.zip (0/5)", 0, 0, "", ""},
        {"holiday.zip (6/5)", 0, 0, "", ""},
        {"holiday pictures", 0, 0, "", ""},
        {"meeting on 12/25", 0, 0, "", ""},
        {"top 10 often", 0, 0, "", ""},
        {"holiday.zip (1234567890/1234567891)", 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const std::optional<SubjectPart> part = ReadSubjectPart(c.subject);
        ASSERT_EQ(part.has_value(), c.number != 0);
        if (part) {
            EXPECT_EQ(part->number, c.number);
            EXPECT_EQ(part->total, c.total);
            EXPECT_EQ(part->key, c.key);
            EXPECT_EQ(part->name, c.name);
        }
    }
}

// A file system that counts the opens, to show what is never opened.
class CountingFileSystem final : public ForwardingFileSystem {
public:
    int OpenForRead(const std::string& path) override {
        ++opens;
        return ForwardingFileSystem::OpenForRead(path);
    }
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
        const ssize_t got = ForwardingFileSystem::ReadAt(fd, buffer, count, offset);
        bytesRead += got > 0 ? got : 0;
        return got;
    }
    int opens = 0;
    std::int64_t bytesRead = 0;
};

TEST(PartIndex, ArticlesAndMailboxMessagesAreFoundWithTheirByteRanges) {
    TempDir dir;
    const std::string yenc = EncodeYencPart("pic.jpg", RandomBytes(3000, 1), 2, 3, 1000, 2000);
    const std::string first = Article("holiday.zip (1/3)", "text\nbegin 644 holiday.zip\nM\n");
    const std::string plain = Article("no counter", "text\n");
    const std::string partial = Article(
        "holiday.zip (part 1 of 2)", "inner\n",
        "MIME-Version: 1.0\nContent-Type: message/partial;\n id=\"abc@example.org\"; number=1; total=2\n");
    const std::string box = Mailbox({plain, first, Article("pictures", yenc), partial});
    WriteFile(dir / "box.mbox", box);
    WriteFile(dir / "one.txt", Article("Re: holiday.zip (3/3)", "M\n"));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    CountingFileSystem files;
    const std::vector<IndexedPart> parts =
        IndexInputs(files, {dir / "box.mbox", dir / "fifo", dir / "one.txt"});
    EXPECT_EQ(files.opens, 2);  // the FIFO is never opened

    ASSERT_EQ(parts.size(), 4u);
    const std::string from = "From poster@example.org Mon Jan  1 00:00:00 2024\n";
    const std::int64_t second = static_cast<std::int64_t>(from.size() + plain.size() + 1);
    EXPECT_EQ(parts[0].begin, second);
    EXPECT_EQ(parts[0].bodyBegin, second + static_cast<std::int64_t>(from.size() + first.find("text")));
    EXPECT_EQ(parts[0].end, second + static_cast<std::int64_t>(from.size() + first.size() + 1));
    // The empty line before the next "From " line (and at the mailbox's end) is not the message's.
    EXPECT_EQ(parts[0].bodyEnd, parts[0].end - 1);
    EXPECT_EQ(parts[0].evidence, PartEvidence::Subject);
    EXPECT_EQ(parts[0].memberName, "holiday.zip");
    EXPECT_EQ(parts[0].number, 1u);
    EXPECT_EQ(parts[0].total, 3u);
    // yEnc wins over a subject; its key holds the name and the size.
    EXPECT_EQ(parts[1].evidence, PartEvidence::Yenc);
    EXPECT_EQ(parts[1].key, std::string("pic.jpg\0"
                                        "3000",
                                        12));
    EXPECT_EQ(parts[1].number, 2u);
    EXPECT_EQ(parts[1].total, 3u);
    EXPECT_EQ(parts[2].evidence, PartEvidence::Partial);
    EXPECT_EQ(parts[2].key, "abc@example.org");
    EXPECT_EQ(parts[2].name, "holiday.zip");
    EXPECT_EQ(parts[2].end, static_cast<std::int64_t>(box.size()));
    EXPECT_EQ(parts[2].bodyEnd, parts[2].end - 1);
    EXPECT_EQ(parts[3].bodyEnd, parts[3].end);
    EXPECT_EQ(parts[3].input, 2u);
    EXPECT_EQ(parts[3].begin, 0);
    EXPECT_EQ(parts[3].end, parts[3].inputSize);
    // The same key as part 1's, prefix and all.
    EXPECT_EQ(parts[3].key, parts[0].key);
}

// A later part of a UU member is data from its first line: the look through it stops there rather than
// read it whole, as decoding it will; the markers that come before the data are found all the same.
TEST(PartIndex, AnArticleIsLookedThroughAsFarAsItsFirstDataLine) {
    const std::string data = SplitAtLines(EncodeMember("big.bin", RandomBytes(900'000, 3)), 3)[1];
    const std::string yenc = EncodeYencPart("y.bin", RandomBytes(3000, 4), 2, 3, 1000, 2000);
    struct Case {
        const char* name;
        std::string body;
        PartEvidence evidence;
        std::uint32_t number;
        std::string memberName;
    };
    const std::vector<Case> cases = {
        {"UU data", data, PartEvidence::Subject, 2, ""},
        {"prose, then yEnc", "Here it is:\n\n" + yenc, PartEvidence::Yenc, 2, ""},
        {"a begin line, then data", "begin 644 big.bin\n" + data, PartEvidence::Subject, 2, "big.bin"},
        // A yEnc member after UU data is not what the article is a part of.
        {"UU data, then yEnc", data + yenc, PartEvidence::Subject, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string article = Article("big.bin (2/3)", c.body);
        WriteFile(dir / "a", article);
        CountingFileSystem files;
        const std::vector<IndexedPart> parts = IndexInputs(files, {dir / "a"});
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].evidence, c.evidence);
        EXPECT_EQ(parts[0].number, c.number);
        EXPECT_EQ(parts[0].memberName, c.memberName);
        EXPECT_EQ(parts[0].end, static_cast<std::int64_t>(article.size()));
        EXPECT_LE(files.bytesRead, 32 * 1024);
    }
}

TEST(PartIndex, AnOverlongHeaderLineOrAnEndlessBodyLineChangesNoOffset) {
    TempDir dir;
    const std::string body = std::string(100'000, 'M') + "\nM\n";
    const std::string text =
        "From: p\nX-Long: " + std::string(200'000, 'x') + "\nSubject: a (1/2)\n\n" + body;
    WriteFile(dir / "a.txt", text);
    CountingFileSystem files;
    const std::vector<IndexedPart> parts = IndexInputs(files, {dir / "a.txt"});
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].bodyBegin, static_cast<std::int64_t>(text.size() - body.size()));
}

// A posting of `count` UU parts of one member, as articles with `subject(i)`.
std::vector<std::string> UuParts(const std::string& member, std::size_t count, const std::string& name) {
    std::vector<std::string> articles;
    const std::vector<std::string> pieces = SplitAtLines(member, count);
    for (std::size_t i = 0; i < count; ++i) {
        articles.push_back(
            Article(name + " (" + std::to_string(i + 1) + "/" + std::to_string(count) + ")", pieces[i]));
    }
    return articles;
}

struct Planned {
    std::vector<IndexedPart> parts;
    std::vector<Posting> postings;
    std::vector<PlanStep> steps;
};

Planned Plan(const std::vector<std::string>& paths, const PostingOptions& options = {}) {
    Planned planned;
    PosixFileSystem files;
    planned.parts = IndexInputs(files, paths);
    planned.postings = FindPostings(files, paths, planned.parts, options);
    planned.steps = PlanRuns(paths, planned.postings);
    return planned;
}

TEST(PostingPlan, InterleavedPostingsAreEachPutTogetherInTheirOrderAndTheRestDecodedAlone) {
    TempDir dir;
    const std::vector<std::string> a = UuParts(EncodeMember("a.bin", RandomBytes(9000, 2)), 3, "a.bin");
    const std::vector<std::string> b = UuParts(EncodeMember("b.bin", RandomBytes(9000, 3)), 2, "b.bin");
    // Inputs: b2, a3, plain, a mailbox of a1, a text and b1, a2, and "c (1/3)", the only part of its own.
    WriteFile(dir / "0", b[1]);
    WriteFile(dir / "1", a[2]);
    WriteFile(dir / "2", "plain text\n");
    WriteFile(dir / "3", Mailbox({a[0], Article("chat", "hello\n"), b[0]}));
    WriteFile(dir / "4", a[1]);
    WriteFile(dir / "5", Article("c (1/3)", "begin 644 c\n"));
    std::vector<std::string> paths;
    for (const char* name : {"0", "1", "2", "3", "4", "5"}) {
        paths.push_back(dir / name);
    }
    const Planned planned = Plan(paths);
    ASSERT_EQ(planned.postings.size(), 2u);
    EXPECT_EQ(planned.postings[0].name, "b.bin");
    EXPECT_EQ(planned.postings[1].name, "a.bin");

    // Steps: {0, 1, 3, 4} joined by the two postings, then 2 and 5 alone.
    ASSERT_EQ(planned.steps.size(), 3u);
    EXPECT_EQ(planned.steps[0].inputs, (std::vector<std::size_t>{0, 1, 3, 4}));
    EXPECT_EQ(planned.steps[1].inputs, (std::vector<std::size_t>{2}));
    EXPECT_EQ(planned.steps[2].inputs, (std::vector<std::size_t>{5}));
    const std::vector<PlannedRun>& runs = planned.steps[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].name, "posting b.bin");
    EXPECT_EQ(runs[1].name, "posting a.bin");
    EXPECT_EQ(runs[2].name, paths[3]);  // the mailbox's chat
    EXPECT_EQ(runs[0].besideInput, paths[3]);
    // Each run's pieces read back as the bodies of the parts in order (of a mailbox's message without
    // the empty line before the next "From " line), or as the chat message.
    const std::vector<std::string> expected = {
        b[0].substr(b[0].find("\n\n") + 2) + b[1].substr(b[1].find("\n\n") + 2),
        a[0].substr(a[0].find("\n\n") + 2) + a[1].substr(a[1].find("\n\n") + 2) +
            a[2].substr(a[2].find("\n\n") + 2),
        "From poster@example.org Mon Jan  1 00:00:00 2024\n" + Article("chat", "hello\n") + "\n"};
    for (std::size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE(runs[r].name);
        std::string read;
        for (const InputPiece& piece : runs[r].pieces) {
            read += ReadFile(piece.path)
                        .substr(static_cast<std::size_t>(piece.begin),
                                static_cast<std::size_t>(piece.end - piece.begin));
        }
        EXPECT_EQ(read, expected[r]);
        EXPECT_TRUE(runs[r].notices.empty());
    }
    for (std::size_t s = 1; s < 3; ++s) {
        ASSERT_EQ(planned.steps[s].runs.size(), 1u);
        EXPECT_EQ(planned.steps[s].runs[0].name, paths[planned.steps[s].inputs[0]]);
        EXPECT_TRUE(planned.steps[s].runs[0].pieces.empty());
    }
}

TEST(PostingPlan, MissingPartsAreToldAndOnlyWhatComesBeforeTheFirstIsDecoded) {
    struct Case {
        const char* name;
        std::vector<int> present;  // numbers of the 40 parts
        std::size_t decoded;
        const char* notice;
    };
    std::vector<int> most;
    for (int i = 1; i <= 40; ++i) {
        if (i != 3 && i != 5 && (i < 20 || i > 30)) {
            most.push_back(i);
        }
    }
    const std::vector<Case> cases = {
        {"a middle part", {1, 2, 4}, 2, "Member m.bin is missing part 3 of 4; it is incomplete."},
        {"the first part", {2, 3, 4}, 0, "Member m.bin is missing part 1 of 4; it was not written."},
        {"parts here and there", {1, 3}, 1, "Member m.bin is missing parts 2, 4 of 4; it is incomplete."},
        {"runs of parts", most, 2, "Member m.bin is missing parts 3, 5, 20-30 of 40; it is incomplete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::size_t total = c.present.size() > 10 ? 40 : 4;
        const std::vector<std::string> articles =
            UuParts(EncodeMember("m.bin", RandomBytes(total * 500, 4)), total, "m.bin");
        std::vector<std::string> paths;
        for (const int number : c.present) {
            paths.push_back(dir / std::to_string(number));
            WriteFile(paths.back(), articles[static_cast<std::size_t>(number - 1)]);
        }
        const Planned planned = Plan(paths);
        ASSERT_EQ(planned.postings.size(), 1u);
        EXPECT_EQ(planned.postings[0].decoded, c.decoded);
        EXPECT_EQ(MissingPartsNotice(planned.postings[0]), c.notice);
        ASSERT_EQ(planned.steps.size(), 1u);
        const PlannedRun& run = planned.steps[0].runs.at(0);
        EXPECT_EQ(run.decode, c.decoded > 0);
        EXPECT_EQ(run.pieces.size(), c.decoded);
        EXPECT_EQ(run.notices, std::vector<std::string>{c.notice});
    }
}

TEST(PostingPlan, ACopyOfTheSameBytesIsUsedOnceAndOneThatDiffersIsLeftOutWithANotice) {
    TempDir dir;
    const std::vector<std::string> a = UuParts(EncodeMember("a.bin", RandomBytes(9000, 5)), 3, "a.bin");
    std::string changed = a[1];
    changed[changed.size() - 5] ^= 1;
    WriteFile(dir / "1", a[0]);
    WriteFile(dir / "2", a[1]);
    WriteFile(dir / "2same", Mailbox({a[1]}));  // the same body, with a mailbox's empty line after it
    WriteFile(dir / "2changed", changed);
    WriteFile(dir / "3", a[2]);
    const std::vector<std::string> paths = {dir / "2changed", dir / "1", dir / "2", dir / "2same", dir / "3"};
    const Planned planned = Plan(paths);
    ASSERT_EQ(planned.postings.size(), 1u);
    const Posting& posting = planned.postings[0];
    ASSERT_EQ(posting.parts.size(), 3u);
    EXPECT_EQ(posting.parts[1]->input, 0u);  // the first in the order of the inputs
    ASSERT_EQ(posting.leftOut.size(), 2u);
    EXPECT_EQ(posting.sameCopies.size(), 0u);
    EXPECT_EQ(LeftOutNotice(posting, posting.leftOut[0], paths),
              "Part 2 of 3 of a.bin in " + dir / "2 was left out: it differs from the copy in " +
                  dir / "2changed.");
    EXPECT_EQ(posting.leftOut[1].copy->input, 3u);

    // With the changed copy last, the other two are one.
    const Planned again = Plan({dir / "1", dir / "2", dir / "2same", dir / "3", dir / "2changed"});
    EXPECT_EQ(again.postings[0].sameCopies.size(), 1u);
    EXPECT_EQ(again.postings[0].leftOut.size(), 1u);
    // Every copy's input is taken by the posting: nothing of them is decoded alone.
    ASSERT_EQ(again.steps.size(), 1u);
    EXPECT_EQ(again.steps[0].runs.size(), 1u);
}

TEST(PostingPlan, OfTwoYencCopiesThatDifferTheOneThatPassesItsCrcWins) {
    TempDir dir;
    const std::string file = RandomBytes(3000, 6);
    const std::string good = EncodeYencPart("y.bin", file, 2, 3, 1000, 2000);
    std::string damaged = good;
    const std::size_t data = damaged.find('\n', damaged.find("=ypart")) + 1;
    damaged[data + 10] = damaged[data + 10] == 'a' ? 'b' : 'a';
    WriteFile(dir / "1", Article("x", EncodeYencPart("y.bin", file, 1, 3, 0, 1000)));
    WriteFile(dir / "2bad", Article("x", damaged));
    WriteFile(dir / "2good", Article("x", good));
    const std::vector<std::string> paths = {dir / "1", dir / "2bad", dir / "2good"};
    const Planned planned = Plan(paths);
    ASSERT_EQ(planned.postings.size(), 1u);
    const Posting& posting = planned.postings[0];
    EXPECT_EQ(posting.parts[1]->input, 2u);
    ASSERT_EQ(posting.leftOut.size(), 1u);
    EXPECT_EQ(LeftOutNotice(posting, posting.leftOut[0], paths),
              "Part 2 of 3 of y.bin in " +
                  dir / "2bad was left out: it failed its CRC check, and the copy in " +
                  dir / "2good passed it.");
    // Part 3 is missing: with `incomplete` every part present is decoded, else what comes before it.
    EXPECT_EQ(posting.decoded, 2u);
    EXPECT_EQ(MissingPartsNotice(posting), "Member y.bin is missing part 3 of 3; it is incomplete.");
    WriteFile(dir / "3", Article("x", EncodeYencPart("y.bin", file, 3, 3, 2000, 3000)));
    std::remove((dir / "2good").c_str());
    std::remove((dir / "2bad").c_str());
    const Planned gap = Plan({dir / "1", dir / "3"}, {.incomplete = true});
    EXPECT_EQ(gap.postings[0].decoded, 2u);
    EXPECT_EQ(Plan({dir / "1", dir / "3"}).postings[0].decoded, 1u);
}

// Every yEnc part of the text decoded by the plain rule and placed at its =ypart begin=; the file and,
// for each part, whether its data matches its pcrc32= and its size=.
constexpr std::string_view kPlaceParts = R"(import re, sys, zlib
text = open(sys.argv[1], 'rb').read()
size = int(re.search(rb'size=(\d+)', text).group(1))
out, checks = bytearray(size), b''
for m in re.finditer(rb'(?ms)^=ybegin [^\n]*\n=ypart begin=(\d+)[^\n]*\n(.*?)^=yend size=(\d+)[^\n]*pcrc32=(\w+)', text):
    data, escaped = bytearray(), False
    for c in m.group(2).replace(b'\r', b'').replace(b'\n', b''):
        if c == ord('=') and not escaped:
            escaped = True
            continue
        data.append((c - 42 - (64 if escaped else 0)) & 255)
        escaped = False
    begin = int(m.group(1))
    out[begin - 1:begin - 1 + len(data)] = data
    good = zlib.crc32(data) == int(m.group(4), 16) and len(data) == int(m.group(3))
    checks += b'1' if good else b'0'
open(sys.argv[2], 'wb').write(checks + b'\n' + bytes(out))
)";

TEST(PostingPlan, AYencPostingWithGapsAndIncompleteReadsAsItsFileWithZerosInTheGaps) {
    TempDir dir;
    // Parts above 64 KiB, so that the zeros' CRC is put together from blocks.
    constexpr std::size_t kPart = 70'000;
    const std::string file = RandomBytes(4 * kPart, 9);
    WriteFile(dir / "3", Article("x", EncodeYencPart("y.bin", file, 3, 4, 2 * kPart, 3 * kPart)));
    WriteFile(dir / "1", Article("x", EncodeYencPart("y.bin", file, 1, 4, 0, kPart)));
    const Planned planned = Plan({dir / "3", dir / "1"}, {.incomplete = true});
    ASSERT_EQ(planned.postings.size(), 1u);
    EXPECT_TRUE(planned.postings[0].fillsGaps);
    EXPECT_EQ(MissingPartsNotice(planned.postings[0]),
              "Member y.bin is missing parts 2, 4 of 4; it is incomplete.");
    RecordingView view;
    PosixFileSystem real;
    AssembledInputs inputs(real, view);
    inputs.Assemble("y", planned.steps.at(0).runs.at(0).pieces);
    const int fd = inputs.OpenForRead("y");
    std::string text(static_cast<std::size_t>(inputs.Size(fd)), '\0');
    ASSERT_EQ(inputs.ReadAt(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    inputs.Close(fd);
    std::string expected = file;
    std::fill(expected.begin() + kPart, expected.begin() + 2 * kPart, '\0');
    std::fill(expected.begin() + 3 * kPart, expected.end(), '\0');
    // Four parts, each passing its own check: the two present and the two made up.
    const std::string placed = RunPython(kPlaceParts, text);
    EXPECT_EQ(placed.substr(0, 5), "1111\n");
    EXPECT_TRUE(placed.substr(5) == expected);
}

// Zeros are made up only for a file of which the parts present hold a sixteenth at least: a size= or a
// total= that nothing present bears out would otherwise have a few bytes of input written out as a file
// of any size.
TEST(PostingPlan, ZerosAreMadeUpOnlyForAFileOfWhichASixteenthIsPresent) {
    const std::string file = RandomBytes(4000, 10);
    // Parts 1 and 3 of 1000 bytes each (bodies of about 1150 bytes), in a file of `size` bytes.
    const auto parts = [&file](const std::string& size) {
        std::vector<std::string> texts = {EncodeYencPart("y.bin", file, 1, 4, 0, 1000),
                                          EncodeYencPart("y.bin", file, 3, 4, 2000, 3000)};
        for (std::string& text : texts) {
            text.replace(text.find("size=4000 "), 10, "size=" + size + " ");
        }
        return texts;
    };
    struct Case {
        std::string size;
        bool fills;
    };
    const std::vector<Case> cases = {
        {"4000", true}, {"32000", true}, {"40000", false}, {"4000000000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        const std::vector<std::string> texts = parts(c.size);
        WriteFile(dir / "1", Article("x", texts[0]));
        WriteFile(dir / "3", Article("x", texts[1]));
        const Planned planned = Plan({dir / "1", dir / "3"}, {.incomplete = true});
        ASSERT_EQ(planned.postings.size(), 1u);
        EXPECT_EQ(planned.postings[0].fillsGaps, c.fills);
        // Without zeros, what comes before the first gap.
        EXPECT_EQ(planned.postings[0].decoded, c.fills ? 2u : 1u);
    }
}

TEST(AssembledInputs, ReadsAtAnyOffsetAsTheRangesOneAfterTheOther) {
    TempDir dir;
    const std::string one = RandomBytes(100'000, 7);
    const std::string two = RandomBytes(50'000, 8);
    WriteFile(dir / "one", one);
    WriteFile(dir / "two", two);
    // Ranges of two files, an empty one, and a part of 300 zero bytes made up as yEnc text.
    InputPiece zeros;
    zeros.text = "=ybegin part=2 line=128 size=9 name=z\n";
    zeros.yencZeros = 300;
    const std::vector<InputPiece> pieces = {
        FileBytes(dir / "one", 10, 40'000),      FileBytes(dir / "two", 0, 30'000),
        FileBytes(dir / "one", 40'000, 40'000),  zeros,
        FileBytes(dir / "one", 60'000, 100'000), FileBytes(dir / "two", 30'000, 30'001)};
    std::string whole;
    for (const InputPiece& piece : pieces) {
        whole += piece.path.empty() ? piece.text + std::string(128, '*') + "\n" + std::string(128, '*') +
                                          "\n" + std::string(44, '*') + "\n"
                                    : ReadFile(piece.path)
                                          .substr(static_cast<std::size_t>(piece.begin),
                                                  static_cast<std::size_t>(piece.end - piece.begin));
    }
    RecordingView view;
    PosixFileSystem real;
    AssembledInputs inputs(real, view);
    inputs.Assemble("posting", pieces);
    EXPECT_EQ(inputs.Lookup("posting", true), EntryKind::Other);
    EXPECT_EQ(inputs.Lookup("posting", false), EntryKind::None);
    const int fd = inputs.OpenForRead("posting");
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(inputs.IsStream(fd));
    EXPECT_EQ(inputs.Size(fd), static_cast<std::int64_t>(whole.size()));
    std::vector<char> buffer(whole.size() + 10);
    for (const auto& [offset, count] :
         std::vector<std::pair<std::int64_t, std::size_t>>{{0, whole.size() + 10},
                                                           {39'980, 50},
                                                           {69'000, 2000},
                                                           {0, 1},
                                                           {static_cast<std::int64_t>(whole.size()) - 1, 9},
                                                           {static_cast<std::int64_t>(whole.size()), 5},
                                                           {12'345, 77'777}}) {
        SCOPED_TRACE(offset);
        const ssize_t got = inputs.ReadAt(fd, buffer.data(), count, offset);
        const std::string expected =
            whole.substr(std::min<std::size_t>(static_cast<std::size_t>(offset), whole.size()), count);
        ASSERT_EQ(got, static_cast<ssize_t>(expected.size()));
        EXPECT_TRUE(std::string(buffer.data(), expected.size()) == expected);
    }
    EXPECT_TRUE(inputs.Close(fd));
    EXPECT_TRUE(view.calls.empty());
}

TEST(AssembledInputs, APieceWhoseFileIsGoneOrShorterEndsTheInputThereWithAMessageNamingIt) {
    struct Case {
        const char* name;
        bool remove;
        const char* message;  // after "D/two"
    };
    const std::vector<Case> cases = {
        {"gone", true, "File: D/two not Found."},
        {"shorter", false,
         "Error Reading Block from File D/two: it is shorter than it was when it was looked through."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "one", "first\n");
        WriteFile(dir / "two", "second\n");
        WriteFile(dir / "three", "third\n");
        RecordingView view;
        FakeClock clock;
        PosixFileSystem real;
        AssembledInputs inputs(real, view);
        inputs.Assemble("p", {FileBytes(dir / "one", 0, 6), FileBytes(dir / "two", 0, 14),
                              FileBytes(dir / "three", 0, 6)});
        if (c.remove) {
            std::remove((dir / "two").c_str());
        }
        TFileBuffer buffer(view, inputs, clock);
        buffer.OpenFile("p");
        std::vector<std::string> lines;
        for (std::string_view line = buffer.ReadLine(); !buffer.EndOfFile; line = buffer.ReadLine()) {
            lines.emplace_back(line);
        }
        buffer.CloseFile();
        const std::vector<std::string> expected =
            c.remove ? std::vector<std::string>{"first"} : std::vector<std::string>{"first", "second"};
        EXPECT_EQ(lines, expected);
        std::string message = c.message;
        message.replace(message.find("D/"), 2, dir.path());
        EXPECT_EQ(view.Messages(), std::vector<std::string>{message});
    }
}

}  // namespace
}  // namespace quenbrix::test
