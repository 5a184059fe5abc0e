// The structure of messages and mailboxes: the fixtures made with Python's email package decode to what
// was put into them (tests/data/mime/make_fixtures.py), whether every line goes through the parser or
// runs of body lines go to the decoders at once, in pieces of any size; which inputs count as mail; and
// what the parser says about each line where structure goes wrong.
#include "formats/mime/mime_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mime_driver.h"

namespace quenbrix::test {
namespace {

std::string ReadData(const std::string& name) {
    std::ifstream file(std::string(QUENBRIX_TEST_DATA) + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(MimeFixtures, DecodeToWhatWasPutIn) {
    const std::vector<std::string> fixtures = {"nested.eml",  "encodings.eml", "crlf.eml",      "names.eml",
                                               "hostile.eml", "mailbox.mbox",  "truncated.eml", "mutated.eml",
                                               "digest.eml",  "deep.eml"};
    for (const std::string& name : fixtures) {
        SCOPED_TRACE(name);
        const std::string input = ReadData("mime/" + name);
        const std::string expected = ReadData("mime/" + name + ".expected");
        ASSERT_FALSE(expected.empty());
        const InputKind kind = ClassifyInput(input);
        ASSERT_EQ(kind, name.ends_with(".mbox") ? InputKind::Mailbox : InputKind::Message);
        EXPECT_EQ(DriveMime(input, kind), expected) << "line by line";
        for (const std::size_t block :
             {std::size_t{1} << 20, std::size_t{1000}, std::size_t{61}, std::size_t{7}}) {
            EXPECT_EQ(DriveMime(input, kind, {true, block}), expected) << "in runs of " << block;
        }
        // Lines in pieces, as long as the first holds what tells the line's kind.
        EXPECT_EQ(DriveMime(input, kind, {true, 100, MimeParser::kMaxBoundary + 64}), expected) << "pieces";
    }
}

TEST(ClassifyInput, OnlyMimeHeadersInTheLeadingBlockMakeMail) {
    struct Case {
        std::string start;
        InputKind kind;
    };
    const std::vector<Case> cases = {
        {"MIME-Version: 1.0\nContent-Type: text/plain\n\nbody\n", InputKind::Message},
        {"Received: from x\n\tby y\nSubject: s\ncontent-type : text/plain\n\n", InputKind::Message},
        {"Subject: s\r\nMime-Version: 1.0\r\n\r\n", InputKind::Message},
        {"From someone Mon Jan  1 00:00:00 2024\nContent-Type: text/plain\n\n", InputKind::Mailbox},
        // No MIME field in the leading block: read as today.
        {"From someone Mon Jan  1 00:00:00 2024\nSubject: old\n\nContent-Type: text/plain\n",
         InputKind::Plain},
        {"Subject: uuencoded, no MIME\n\nbegin 644 a.txt\n#86)C\n`\nend\n", InputKind::Plain},
        {"begin 644 a.txt\nContent-Type: text/plain\n", InputKind::Plain},
        {"\nContent-Type: text/plain\n", InputKind::Plain},
        {"Content-Typo: text/plain\n", InputKind::Plain},
        {"X-Content-Type: text/plain\n", InputKind::Plain},
        {"", InputKind::Plain},
        // A mailbox whose first message is plain and a later one MIME; a "From " line that does not
        // follow an empty line begins no message.
        {"From a\nSubject: old\n\nhello\n\nFrom b\nMIME-Version: 1.0\n\n", InputKind::Mailbox},
        {"From a\r\nSubject: old\r\n\r\nFrom b\r\nContent-Type: image/png\r\n\r\n", InputKind::Mailbox},
        {"From a\nSubject: old\n\nhello\nFrom b\nMIME-Version: 1.0\n\n", InputKind::Plain},
        {"From a\nSubject: old\n\nFrom b\nSubject: older\n\nContent-Type: image/png\n", InputKind::Plain},
        // A block that ends inside the header still decides on what it holds.
        {"Subject: s\nContent-Type: multipart/mixed; bound", InputKind::Message},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyInput(c.start), c.kind) << c.start;
    }
    // The recorded default-path inputs stay plain.
    for (const char* name : {"default_path/mail.eml", "default_path/plain.uue", "default_path/markers.uue",
                             "default_path/mailbox.mbox"}) {
        EXPECT_EQ(ClassifyInput(ReadData(name)), InputKind::Plain) << name;
    }
}

// One letter per line: what the parser says it is, and a mark for a part that begins (+), that ended
// before it complete (>) or cut short (!).
std::string Shape(std::string_view input, InputKind kind = InputKind::Message) {
    MimeParser parser(kind);
    std::string shape;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size() - 1) + 1;
        const MimeLine line = parser.Feed(input.substr(at, end - at));
        at = end;
        if (line.ended) {
            shape += line.ended->complete ? ">" : "!";
        }
        shape += "SHPBCEb"[static_cast<int>(line.kind)];
        if (line.begins) {
            shape += "+";
        }
    }
    if (const auto end = parser.Finish()) {
        shape += end->complete ? ">" : "!";
        shape += end->lastLineEndIsData ? "." : "";
    }
    return shape;
}

TEST(MimeParser, TellsEachLineWhatItIs) {
    struct Case {
        std::string input;
        std::string shape;
    };
    const std::vector<Case> cases = {
        // A single part: header, empty line, body to the end (whose last line end is data).
        {"Content-Type: text/plain\n\nline\nline\n", "HH+bb>."},
        // Preamble, two parts, epilogue; delimiters with transport padding.
        {"Content-Type: multipart/mixed; boundary=b\n\npre\n--b \t\nA: 1\n\none\n--b\n\ntwo\n--b--  \nepi\n",
         "HHPBHH+b>BH+b>CE"},
        // A boundary that begins with another is not it, innermost first either way.
        {"Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n--bc\n--b--\n", "HHBH+bb>C"},
        {"Content-Type: multipart/mixed; boundary=bc\n\n--bc\n\nx\n--b\n--bc--\n", "HHBH+bb>C"},
        // A header that ends without its empty line: the first line that is no field is the body's.
        {"Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\nno field\n--b--\n",
         "HHBHb+>C"},
        {"Content-Type: multipart/mixed; boundary=b\n\n--b\n--b--\n", "HHBC"},
        // An outer delimiter cuts the inner part short; an unclosed multipart cuts the last part.
        {"Content-Type: multipart/mixed; boundary=o\n\n--o\nContent-Type: multipart/mixed; boundary=i\n\n"
         "--i\n\ninner\n--o\n\nouter\n",
         "HHBHHBH+b!BH+b!."},
        // message/rfc822: a header of its own, and the message ends with the part that holds it.
        {"Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822\n\nSubject: in\n\n"
         "text\n--b--\n",
         "HHBHHHH+b>C"},
        // A multipart without a usable boundary is text.
        {"Content-Type: multipart/mixed\n\n--b\n", "HH+b>."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shape(c.input), c.shape) << c.input;
    }
}

TEST(MimeParser, MailboxMessagesBeginAtFromLinesAfterEmptyOnes) {
    const std::string mailbox =
        "From a\nContent-Type: text/plain\n\none\nFrom inside, no empty line before\n\n"
        "From b\nSubject: no MIME\n\n>From quoted\n>>From twice\n>Fromage\n";
    EXPECT_EQ(Shape(mailbox, InputKind::Mailbox), "SHH+bbb>SHH+bbb>.");
    MimeParser parser(InputKind::Mailbox);
    std::vector<std::string> data;
    std::vector<std::size_t> messages;
    for (std::size_t at = 0; at < mailbox.size();) {
        const std::size_t end = mailbox.find('\n', at) + 1;
        const MimeLine line = parser.Feed(std::string_view(mailbox).substr(at, end - at));
        if (line.kind == MimeLineKind::Body) {
            data.emplace_back(line.data);
            messages.push_back(line.part->message);
        }
        at = end;
    }
    EXPECT_EQ(data, (std::vector<std::string>{"one\n", "From inside, no empty line before\n", "\n",
                                              "From quoted\n", ">From twice\n", ">Fromage\n"}));
    EXPECT_EQ(messages, (std::vector<std::size_t>{1, 1, 1, 2, 2, 2}));
}

TEST(MimeParser, DescribesEachPart) {
    const std::string input =
        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
        "--b\n\nthe text\n"
        "--b\nContent-Type: image/png\n\n"
        "--b\nContent-Type: text/plain\nContent-Disposition: attachment\n\n"
        "--b\nContent-Type: application/x-thing\nContent-Disposition: inline; filename=\"a/b\"\n"
        "Content-Transfer-Encoding: QUOTED-PRINTABLE\n\n"
        "--b\nContent-Type: application/octet-stream; name=u.bin\nContent-Transfer-Encoding: x-uuencode\n\n"
        "--b\nContent-Type: message/partial; id=\"x@y\"; number=1; total=2\n\n"
        "--b\nContent-Type: message/delivery-status\n\n"
        "--b--\n";
    MimeParser parser(InputKind::Message);
    std::vector<MimePart> parts;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = input.find('\n', at) + 1;
        const MimeLine line = parser.Feed(std::string_view(input).substr(at, end - at));
        if (line.begins) {
            parts.push_back(*line.part);
        }
        at = end;
    }
    ASSERT_EQ(parts.size(), 7u);
    struct Expected {
        std::string mediaType;
        TransferEncoding encoding;
        std::string fileName;
        bool written;
        bool searched;
    };
    const Expected expected[] = {
        {"text/plain", TransferEncoding::Identity, "", false, true},
        {"image/png", TransferEncoding::Identity, "", true, false},
        {"text/plain", TransferEncoding::Identity, "", true, false},
        {"application/x-thing", TransferEncoding::QuotedPrintable, "a/b", true, false},
        {"application/octet-stream", TransferEncoding::Uuencode, "", false, true},
        // A piece of a message split over several, and a report about one, are text to search.
        {"message/partial", TransferEncoding::Identity, "", false, true},
        {"message/delivery-status", TransferEncoding::Identity, "", false, true},
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].number, i + 1);
        EXPECT_EQ(parts[i].depth, 1u);
        EXPECT_EQ(parts[i].mediaType, expected[i].mediaType);
        EXPECT_EQ(parts[i].encoding, expected[i].encoding);
        EXPECT_EQ(parts[i].fileName, expected[i].fileName);
        EXPECT_EQ(parts[i].written, expected[i].written);
        EXPECT_EQ(parts[i].searched, expected[i].searched);
    }
    EXPECT_EQ(parts[4].headerName, "u.bin");
}

TEST(MimeParser, HostileStructureStaysBounded) {
    // 20000 nested multiparts: the notice once, and what lies past the limit is one text part, cut short
    // as none of the multiparts is closed.
    std::string nested = "MIME-Version: 1.0\n";
    for (int level = 0; level < 20000; ++level) {
        nested += "Content-Type: multipart/mixed; boundary=\"" + std::to_string(level) + "\"\n\n--" +
                  std::to_string(level) + "\n";
    }
    const std::string manifest = DriveMime(nested, InputKind::Message, {true, 4096, 4096});
    EXPECT_EQ(manifest.substr(0, 14), "deep\nsearched ");
    EXPECT_EQ(manifest.find("deep", 5), std::string::npos);
    EXPECT_TRUE(manifest.ends_with("\ncut 1\n"));

    // A header line of megabytes, fed in pieces, holding a million parameters: the name before them is
    // read, the rest costs nothing.
    std::string header =
        "MIME-Version: 1.0\nContent-Transfer-Encoding: base64\n"
        "Content-Type: application/octet-stream; name=first.bin; x=\"" +
        std::string(3'000'000, 'v') + "\"";
    for (int i = 0; i < 1'000'000; ++i) {
        header += ";a=b";
    }
    header += "\n\nYWJj\n";
    EXPECT_EQ(DriveMime(header, InputKind::Message, {false, 4096, 4096}),
              "written 66697273742e62696e 616263\n");
}

}  // namespace
}  // namespace quenbrix::test
