// quenbrix-cli on split postings: the parts found in any order in any number of FILEs and decoded as one
// input each; parts missing or present twice; message/partial; standard input never looked through;
// --list.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "fake_clock.h"
#include "forwarding_file_system.h"
#include "posting_fixtures.h"
#include "run_cli.h"
#include "statistics_block.h"
#include "stream_feeder.h"
#include "temp_dir.h"
#include "uu_fixtures.h"
#include "yenc_fixtures.h"

namespace quenbrix::test {
namespace {

// A file posted in `count` articles whose subjects `subject` makes from the part's number.
struct Posting {
    std::string payload;
    std::vector<std::string> articles;

    Posting(const std::string& name, std::size_t count, std::uint32_t seed,
            const std::function<std::string(std::size_t)>& subject)
        : payload(RandomBytes(count * 900, seed)) {
        const std::vector<std::string> pieces = SplitAtLines(EncodeMember(name, payload), count);
        for (std::size_t i = 0; i < count; ++i) {
            articles.push_back(Article(subject(i + 1), pieces[i]));
        }
    }
};

std::string N(std::size_t number) {
    return std::to_string(number);
}

// A run that wrote one member, `path`, holding `payload`, and said nothing else.
void ExpectWroteOnly(const CliRun& run, const std::string& path, const std::string& payload) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, EmptyStatisticsText(WrittenLine(path, payload.size())));
    EXPECT_TRUE(ReadFile(path) == payload);
}

TEST(SplitPostings, EverySubjectFormPutsItsPartsTogetherShuffledAndInterleavedWithTheRestAlone) {
    const std::vector<Posting> postings = {
        {"paren.bin", 3, 1, [](std::size_t i) { return "Re: paren.bin (" + N(i) + "/3)"; }},
        {"bracket.bin", 3, 2, [](std::size_t i) { return "[alt.test] bracket.bin [0" + N(i) + "/03]"; }},
        {"partof.bin", 2, 3, [](std::size_t i) { return "partof.bin - part " + N(i) + " of 2"; }},
        {"of.bin", 2, 4, [](std::size_t i) { return "of.bin " + N(i) + " of 2"; }},
        {"quoted.bin", 3, 5, [](std::size_t i) { return "\"quoted.bin\" yEnc (" + N(i) + "/3)"; }},
    };
    TempDir dir;
    TempDir out;
    // The parts over files whose names do not sort in part order, with a whole member among them.
    const std::vector<std::pair<std::size_t, std::size_t>> order = {{4, 2}, {0, 1}, {2, 1}, {1, 2}, {3, 0},
                                                                    {4, 0}, {1, 0}, {0, 2}, {2, 0}, {3, 1},
                                                                    {0, 0}, {4, 1}, {1, 1}};
    std::vector<std::string> files;
    for (std::size_t i = 0; i < order.size(); ++i) {
        files.push_back(dir / ("a" + N(100 - i)));
        WriteFile(files.back(), postings[order[i].first].articles[order[i].second]);
        if (i == 5) {
            files.push_back(dir / "whole.uue");
            WriteFile(files.back(), EncodeMember("whole.bin", "whole"));
        }
    }
    const CliRun run = RunCliInMemory([&] {
        std::vector<std::string> args = {"-o", out.path()};
        args.insert(args.end(), files.begin(), files.end());
        return args;
    }());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // One run each, in the order their first parts stand; the whole member in the middle, at its place.
    EXPECT_EQ(run.out, EmptyStatisticsText(WrittenLine(out / "quoted.bin", postings[4].payload.size())) +
                           EmptyStatisticsText(WrittenLine(out / "paren.bin", postings[0].payload.size())) +
                           EmptyStatisticsText(WrittenLine(out / "partof.bin", postings[2].payload.size())) +
                           EmptyStatisticsText(WrittenLine(out / "bracket.bin", postings[1].payload.size())) +
                           EmptyStatisticsText(WrittenLine(out / "of.bin", postings[3].payload.size())) +
                           EmptyStatisticsText(WrittenLine(out / "whole.bin", 5)));
    const std::vector<std::string> names = {"paren.bin", "bracket.bin", "partof.bin", "of.bin", "quoted.bin"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(ReadFile(out / names[i]) == postings[i].payload);
    }
}

TEST(SplitPostings, MissingPartsAreToldWhatComesBeforeTheFirstIsWrittenAndNothingWithoutPartOne) {
    const Posting posting("gap.bin", 4, 6, [](std::size_t i) { return "gap.bin (" + N(i) + "/4)"; });
    struct Case {
        const char* name;
        std::vector<std::size_t> present;  // the parts given, from 0
        std::size_t decoded;               // the parts before the first gap
        std::string missing;
    };
    const std::vector<Case> cases = {
        {"a middle part", {3, 0, 1}, 2, "part 3 of 4; it is incomplete."},
        {"two parts", {0, 2}, 1, "parts 2, 4 of 4; it is incomplete."},
        {"the first part", {3, 1, 2}, 0, "part 1 of 4; it was not written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> files;
        for (const std::size_t part : c.present) {
            files.push_back(dir / ("p" + N(part)));
            WriteFile(files.back(), posting.articles[part]);
        }
        const CliRun run = RunCliInMemory(files);
        EXPECT_EQ(run.status, 1);
        const std::string notice = "Member gap.bin is missing " + c.missing + "\n";
        if (c.decoded == 0) {
            EXPECT_EQ(run.err, notice);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(ListDir(dir.path()).size(), c.present.size());
            continue;
        }
        std::string text;
        for (std::size_t part = 0; part < c.decoded; ++part) {
            text += posting.articles[part].substr(posting.articles[part].find("\n\n") + 2);
        }
        const std::string expected = GnuUudecode(text);
        EXPECT_TRUE(posting.payload.starts_with(expected));
        EXPECT_EQ(run.err, "Member gap.bin has no end line; it may be incomplete.\n" + notice);
        EXPECT_EQ(run.out, EmptyStatisticsText(WrittenLine(dir / "gap.bin", expected.size())));
        EXPECT_TRUE(ReadFile(dir / "gap.bin") == expected);
    }
}

TEST(SplitPostings, APartGivenTwiceIsUsedOnceAndACopyThatDiffersIsLeftOutWithANotice) {
    const Posting posting("twice.bin", 3, 7, [](std::size_t i) { return "twice.bin (" + N(i) + "/3)"; });
    TempDir dir;
    TempDir out;
    WriteFile(dir / "1", posting.articles[0]);
    WriteFile(dir / "2", posting.articles[1]);
    // Another article with the same body: another path, other headers.
    WriteFile(dir / "2again", "Path: elsewhere\n" + posting.articles[1]);
    std::string changed = posting.articles[1];
    changed[changed.size() - 3] ^= 1;
    WriteFile(dir / "2changed", changed);
    WriteFile(dir / "3", posting.articles[2]);

    const CliRun same = RunCliInMemory({"-o", out.path(), dir / "2", dir / "3", dir / "2again", dir / "1"});
    ExpectWroteOnly(same, out / "twice.bin", posting.payload);

    std::remove((out / "twice.bin").c_str());
    const CliRun differs =
        RunCliInMemory({"-o", out.path(), dir / "3", dir / "2", dir / "1", dir / "2changed"});
    EXPECT_EQ(differs.status, 1);
    EXPECT_EQ(differs.err, "Part 2 of 3 of twice.bin in " + dir / "2changed" +
                               " was left out: it differs from the copy in " + dir / "2.\n");
    EXPECT_TRUE(ReadFile(out / "twice.bin") == posting.payload);
}

TEST(SplitPostings, MessagePartialPartsInAMailboxMakeTheMessageTheyCarry) {
    const std::string payload = RandomBytes(5000, 8);
    const std::string inner = "Subject: the map\n\nHere it is.\n\n" + EncodeMember("map.bin", payload);
    const std::vector<std::string> pieces = SplitAtLines(inner, 3);
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < 3; ++i) {
        messages.push_back(Article(
            "the map (part " + N(i + 1) + " of 3)", pieces[i],
            "MIME-Version: 1.0\nContent-Type: message/partial; id=\"m1@example.org\"; number=" + N(i + 1) +
                (i == 2 ? "; total=3" : "") + "\n"));
    }
    TempDir dir;
    WriteFile(dir / "box", Mailbox({messages[2], Article("hello", "just text\n"), messages[0], messages[1]}));
    const CliRun run = RunCliInMemory({dir / "box"});
    // The message put together, then what else the mailbox holds, under its own name.
    EXPECT_EQ(run.out,
              EmptyStatisticsText(WrittenLine(dir / "map.bin", payload.size())) + EmptyStatisticsText());
    EXPECT_EQ(run.err, "No member found in " + dir / "box.\n");
    EXPECT_TRUE(ReadFile(dir / "map.bin") == payload);
}

// A mailbox's empty line before each "From " line is not its message's: a text put together from parts
// in a mailbox gets no empty lines where the parts meet.
TEST(SplitPostings, MessagePartialPartsInAMailboxMakeATextWithoutTheLinesBetweenMessages) {
    std::string text;
    for (int line = 1; line <= 30; ++line) {
        text += "Line " + N(line) + " of the notes.\n";
    }
    const std::string inner =
        "MIME-Version: 1.0\nContent-Type: text/plain\nContent-Disposition: attachment; "
        "filename=notes.txt\n\n" +
        text;
    const std::vector<std::string> pieces = SplitAtLines(inner, 3);
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < 3; ++i) {
        messages.push_back(Article(
            "notes", pieces[i],
            "MIME-Version: 1.0\nContent-Type: message/partial; id=\"n1@example.org\"; number=" + N(i + 1) +
                "; total=3\n"));
    }
    TempDir dir;
    WriteFile(dir / "box", Mailbox({messages[1], messages[0], messages[2]}));
    ExpectWroteOnly(RunCliInMemory({dir / "box"}), dir / "notes.txt", text);
}

// The message that message/partial parts carry is mail in its own right: a multipart whose attachment is
// base64 is written as that attachment.
TEST(SplitPostings, MessagePartialPartsAcrossFilesInAnyOrderMakeTheMimeMessageTheyCarry) {
    const std::string payload = RandomBytes(6000, 16);
    // The data lines of a base64 member: without its begin line and its closing "====".
    std::string data = Base64Member("scan.pdf", payload, 76);
    data = data.substr(data.find('\n') + 1, data.size() - data.find('\n') - 6);
    const std::string inner =
        "MIME-Version: 1.0\nSubject: the scan\nContent-Type: multipart/mixed; boundary=\"b0\"\n\n"
        "--b0\nContent-Type: text/plain\n\nThe scan.\n--b0\n"
        "Content-Type: application/pdf; name=\"scan.pdf\"\nContent-Transfer-Encoding: base64\n"
        "Content-Disposition: attachment; filename=\"scan.pdf\"\n\n" +
        data + "--b0--\n";
    const std::vector<std::string> pieces = SplitAtLines(inner, 3);
    TempDir dir;
    TempDir out;
    std::vector<std::string> files;
    for (const std::size_t i : {2u, 0u, 1u}) {
        files.push_back(dir / ("m" + N(i)));
        WriteFile(files.back(),
                  Article("the scan", pieces[i],
                          "MIME-Version: 1.0\nContent-Type: message/partial; id=\"s7@example.org\"; number=" +
                              N(i + 1) + "; total=3\n"));
    }
    files.insert(files.begin(), {"-o", out.path()});
    const CliRun run = RunCliInMemory(files);
    ExpectWroteOnly(run, out / "scan.pdf", payload);
}

// A header line without lower-case letters reads as a UU data line ("X" counts 56 bytes): an input
// decoded alone takes the one between two parts for data, a posting put together reads bodies only.
TEST(SplitPostings, PartsInOneMailboxAreReadWithoutTheHeadersBetweenThem) {
    const Posting posting("map.gif", 2, 13, [](std::size_t i) { return "map.gif [" + N(i) + "/2]"; });
    std::string second = posting.articles[1];
    second.insert(second.find("Subject:"), "X-NO-ARCHIVE: YES\n");
    TempDir dir;
    WriteFile(dir / "box", Mailbox({posting.articles[0], second}));
    const CliRun run = RunCliInMemory({dir / "box"});
    ExpectWroteOnly(run, dir / "map.gif", posting.payload);
}

// A file posted as yEnc parts, each in an article of its own.
struct YencPosting {
    std::string payload;
    std::vector<std::string> articles;

    YencPosting(const std::string& name, std::size_t count, std::size_t partSize, std::uint32_t seed)
        : payload(RandomBytes(count * partSize - partSize / 3, seed)) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t to = std::min(payload.size(), (i + 1) * partSize);
            articles.push_back(Article("\"" + name + "\" yEnc (" + N(i + 1) + "/" + N(count) + ")",
                                       EncodeYencPart(name, payload, static_cast<int>(i + 1),
                                                      static_cast<int>(count), i * partSize, to)));
        }
    }
};

TEST(SplitPostings, YencPartsInAnyOrderMakeTheirFileAndOfCopiesTheOnePassingItsCrcIsUsed) {
    const YencPosting posting("y.bin", 4, 3000, 14);
    TempDir dir;
    TempDir out;
    for (std::size_t i = 0; i < 4; ++i) {
        WriteFile(dir / ("z" + N(9 - i)), posting.articles[i]);
    }
    // A copy of part 2 with one data byte changed: its pcrc32= no longer matches.
    std::string damaged = posting.articles[1];
    damaged[damaged.find("=ypart") + 200] ^= 1;
    WriteFile(dir / "a2", damaged);

    const CliRun shuffled =
        RunCliInMemory({"-o", out.path(), dir / "z6", dir / "z8", dir / "z9", dir / "z7"});
    ExpectWroteOnly(shuffled, out / "y.bin", posting.payload);

    // The damaged copy comes first, and is left out all the same.
    std::remove((out / "y.bin").c_str());
    const CliRun copies =
        RunCliInMemory({"-o", out.path(), dir / "a2", dir / "z6", dir / "z8", dir / "z9", dir / "z7"});
    EXPECT_EQ(copies.status, 1);
    EXPECT_EQ(copies.err, "Part 2 of 4 of y.bin in " + dir / "a2" +
                              " was left out: it failed its CRC check, and the copy in " + dir / "z8" +
                              " passed it.\n");
    EXPECT_TRUE(ReadFile(out / "y.bin") == posting.payload);
}

TEST(SplitPostings, AYencPostingWithGapsIsWrittenToTheFirstGapOrWithIncompleteWithZerosInThem) {
    const YencPosting posting("g.bin", 5, 3000, 15);
    struct Case {
        const char* name;
        std::vector<std::size_t> present;  // from 0
        bool incomplete;
        std::string expectedErr;
        std::string expected;  // the file written; empty: none
    };
    const std::string& p = posting.payload;
    const auto zeros = [&p](std::size_t from, std::size_t to) {
        std::string text = p;
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(from),
                  text.begin() + static_cast<std::ptrdiff_t>(std::min(to, p.size())), '\0');
        return text;
    };
    const std::vector<Case> cases = {
        {"a middle part",
         {4, 0, 1, 3},
         false,
         "Member g.bin failed its size check; it is damaged.\n"
         "Member g.bin is missing part 3 of 5; it is incomplete.\n",
         p.substr(0, 6000)},
        {"a middle part, incomplete",
         {4, 0, 1, 3},
         true,
         "Member g.bin failed its CRC check; it is damaged.\n"
         "Member g.bin is missing part 3 of 5; it is incomplete.\n",
         zeros(6000, 9000)},
        // The made-up last part gives no crc32= for the whole file to be checked against.
        {"the first and last parts, incomplete",
         {2, 1, 3},
         true,
         "Member g.bin is missing parts 1, 5 of 5; it is incomplete.\n",
         zeros(0, 3000).substr(0, 12000) + std::string(p.size() - 12000, '\0')},
        {"the first part",
         {2, 1, 3, 4},
         false,
         "Member g.bin is missing part 1 of 5; it was not written.\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> args;
        if (c.incomplete) {
            args.push_back("--incomplete");
        }
        for (const std::size_t part : c.present) {
            args.push_back(dir / ("p" + N(part)));
            WriteFile(args.back(), posting.articles[part]);
        }
        const CliRun run = RunCliInMemory(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.expectedErr);
        if (c.expected.empty()) {
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(Exists(dir / "g.bin"));
            continue;
        }
        EXPECT_EQ(run.out, EmptyStatisticsText(WrittenLine(dir / "g.bin", c.expected.size())));
        EXPECT_TRUE(ReadFile(dir / "g.bin") == c.expected);
    }
}

TEST(SplitPostings, StandardInputIsNeverLookedThroughAndDecodedAlone) {
    const Posting posting("s.bin", 3, 9, [](std::size_t i) { return "s.bin (" + N(i) + "/3)"; });
    TempDir dir;
    TempDir out;
    WriteFile(dir / "1", posting.articles[0]);
    WriteFile(dir / "3", posting.articles[2]);
    // Standard input says it is part 2, and carries a member of its own besides.
    StreamFeeder pipe(posting.articles[1] + EncodeMember("own.bin", "own"), 40);
    const CliRun run =
        RunCliInMemory({"-o", out.path(), dir / "1", "-", dir / "3"}, "", false, false, pipe.ReadEnd());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Member s.bin has no end line; it may be incomplete.\n"
              "Member s.bin is missing part 2 of 3; it is incomplete.\n");
    EXPECT_EQ(ReadFile(out / "own.bin"), "own");
    EXPECT_TRUE(posting.payload.starts_with(ReadFile(out / "s.bin")));
}

// Looked through and decoded, an input that holds no part is opened once: its run reads the descriptor
// the look opened (a batch of thousands of small files would otherwise pay for every open twice).
TEST(SplitPostings, AnInputWithoutPartsIsOpenedOnceThoughItIsLookedThroughFirst) {
    struct CountingOpens final : ForwardingFileSystem {
        int OpenForRead(const std::string& path) override {
            ++opens[path];
            return ForwardingFileSystem::OpenForRead(path);
        }
        std::map<std::string, int> opens;
    } files;
    TempDir dir;
    const Posting posting("p.bin", 2, 12, [](std::size_t i) { return "p.bin (" + N(i) + "/2)"; });
    WriteFile(dir / "a", EncodeMember("a.bin", "a"));
    WriteFile(dir / "b", EncodeMember("b.bin", "b"));
    WriteFile(dir / "p1", posting.articles[0]);
    WriteFile(dir / "p2", posting.articles[1]);
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    FakeClock clock;
    const int status =
        RunCli({"-q", dir / "a", dir / "b", dir / "p1", dir / "p2"}, {out, err, in}, clock, files);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(ReadFile(dir / "p.bin"), posting.payload);
    EXPECT_EQ(files.opens[dir / "a"], 1);
    EXPECT_EQ(files.opens[dir / "b"], 1);
}

// What the look found out about an input it holds (a regular file, read at offsets, of its size, and
// of a small file all its bytes) is not asked again by the input's run: in a batch of thousands of
// small files every question is a system call more per file. The one question left is whether the
// file grew by the time its bytes were read, and a file that grew after its look is read as far as it
// has grown: the look's size or bytes used for more than they hold would cut off the member appended
// here.
TEST(SplitPostings, TheRunOfAHeldInputAsksNothingItsLookFoundOutAndReadsWhatWasAddedSince) {
    struct CountingCalls final : ForwardingFileSystem {
        EntryKind Lookup(const std::string& path, bool followLinks) override {
            ++lookups[path];
            return ForwardingFileSystem::Lookup(path, followLinks);
        }
        int OpenForRead(const std::string& path) override {
            const int fd = ForwardingFileSystem::OpenForRead(path);
            names[fd] = path;
            return fd;
        }
        bool IsStream(int fd) override {
            ++streamQuestions[names[fd]];
            return ForwardingFileSystem::IsStream(fd);
        }
        std::int64_t Size(int fd) override {
            if (++sizeQuestions[names[fd]] == 1 && onFirstSize) {
                onFirstSize(names[fd]);
            }
            return ForwardingFileSystem::Size(fd);
        }
        ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
            ++reads[names[fd]];
            return ForwardingFileSystem::ReadAt(fd, buffer, count, offset);
        }
        std::map<int, std::string> names;
        std::map<std::string, int> lookups, streamQuestions, sizeQuestions, reads;
        std::function<void(const std::string&)> onFirstSize;
    } files;
    TempDir dir;
    TempDir out;
    WriteFile(dir / "a", EncodeMember("a.bin", RandomBytes(3000, 1)));
    WriteFile(dir / "b", EncodeMember("b.bin", RandomBytes(3000, 2)));
    // Grown after the look, before its run asks whether there is more.
    files.onFirstSize = [&](const std::string& path) {
        if (path == dir / "b") {
            std::ofstream(path, std::ios::binary | std::ios::app)
                << EncodeMember("late.bin", "added after the look");
        }
    };
    std::ostringstream stdoutText;
    std::ostringstream err;
    std::istringstream in;
    FakeClock clock;
    const int status =
        RunCli({"-q", "-o", out.path(), dir / "a", dir / "b"}, {stdoutText, err, in}, clock, files);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(ReadFile(out / "a.bin"), RandomBytes(3000, 1));
    EXPECT_EQ(ReadFile(out / "b.bin"), RandomBytes(3000, 2));
    EXPECT_EQ(ReadFile(out / "late.bin"), "added after the look");
    // The look's one read serves the run too; the size is asked where the bytes read so far end,
    // whether there is more: once for a, twice for b, whose added bytes take a read of their own.
    for (const auto& [input, questions] : {std::pair{dir / "a", 1}, std::pair{dir / "b", 2}}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(files.lookups[input], 0);
        EXPECT_EQ(files.streamQuestions[input], 0);
        EXPECT_EQ(files.sizeQuestions[input], questions);
        EXPECT_EQ(files.reads[input], questions);
    }
}

TEST(SplitPostings, ListShowsThePostingsTheirPartsAndWhatIsMissingAndDecodesNothing) {
    const Posting a("a.bin", 3, 10, [](std::size_t i) { return "a.bin (" + N(i) + "/3)"; });
    const Posting b("b.bin", 3, 11, [](std::size_t i) { return "b.bin [" + N(i) + "/3]"; });
    TempDir dir;
    const std::string box = Mailbox({a.articles[2], Article("chat", "hello\n"), a.articles[0]});
    WriteFile(dir / "box", box);
    WriteFile(dir / "a2", a.articles[1]);
    WriteFile(dir / "a2same", a.articles[1]);
    WriteFile(dir / "b1", b.articles[0]);
    WriteFile(dir / "b3", b.articles[2]);
    WriteFile(dir / "plain", "nothing here\n");
    const std::vector<std::string> files = {dir / "b3",    dir / "box",    dir / "a2",
                                            dir / "plain", dir / "a2same", dir / "b1"};
    std::vector<std::string> args = {"--list"};
    args.insert(args.end(), files.begin(), files.end());
    const CliRun run = RunCliInMemory(args);
    const std::string lastMessage = std::to_string(box.rfind("From poster"));
    EXPECT_EQ(run.out,
              "Posting b.bin: 2 of 3 parts, missing part 2 of 3\n"
              "  part 1: " +
                  dir / "b1\n" + "  part 3: " + dir / "b3\n" +
                  "Posting a.bin: 3 of 3 parts\n"
                  "  part 1: " +
                  dir / "box at byte " + lastMessage + "\n" + "  part 2: " + dir / "a2\n" +
                  "    the same in " + dir / "a2same\n" + "  part 3: " + dir / "box at byte 0\n" +
                  "Not in a posting: " + dir / "plain\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ListDir(dir.path()).size(), files.size());
}

}  // namespace
}  // namespace quenbrix::test
