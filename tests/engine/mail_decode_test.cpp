// Mail, news and XX in the decode run: the MIME fixtures made with Python's email package decode into
// the files that were put into them (the parts written as files and the members in their text, whose
// yEnc members python3-sabyenc encoded); yEnc posts in one and several parts and their checks; XX
// members; every name a message or a post can give a file goes through the same naming rules as a UU
// member's; a mailbox of many messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "decode_fixture.h"
#include "temp_dir.h"
#include "uu_fixtures.h"
#include "yenc_fixtures.h"

namespace quenbrix::test {
namespace {

std::string ReadData(const std::string& name) {
    std::ifstream file(std::string(QUENBRIX_TEST_DATA) + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

std::vector<std::string> Sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<std::string> Contents(const std::map<std::string, std::string>& outputs) {
    std::vector<std::string> contents;
    for (const auto& [name, bytes] : outputs) {
        contents.push_back(bytes);
    }
    return Sorted(contents);
}

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            group = group << 8 | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            text += i <= n ? kAlphabet[(group >> (18 - 6 * i)) & 63] : '=';
        }
        if ((at / 3 + 1) % 19 == 0) {
            text += '\n';
        }
    }
    return text + "\n";
}

// Every fixture's files: its written parts (FIXTURE.expected) and the members in its text
// (FIXTURE.members), each once, whatever names the naming rules give them; a part cut before its
// boundary gets the no-end-line notice, parts nested too deeply the nesting notice.
TEST(MailDecode, TheFixturesDecodeIntoTheFilesPutIntoThem) {
    for (const char* name :
         {"crlf.eml", "deep.eml", "digest.eml", "encodings.eml", "hostile.eml", "mailbox.mbox", "members.eml",
          "mutated.eml", "names.eml", "nested.eml", "split.mbox", "truncated.eml"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> expected;
        std::size_t cut = 0;
        bool deep = false;
        for (const char* list : {".expected", ".members"}) {
            std::istringstream lines(ReadData(std::string("mime/") + name + list));
            std::string kind, hexName, hexData;
            while (lines >> kind) {
                if (kind == "written" || kind == "member") {
                    lines >> hexName >> hexData;
                    expected.push_back(FromHex(hexData));
                } else if (kind == "searched") {
                    lines >> hexData;
                } else if (kind == "cut") {
                    lines >> hexData;
                    ++cut;
                } else {
                    deep = kind == "deep";
                }
            }
        }
        ASSERT_FALSE(expected.empty() && !deep);
        DecodeFixture f;
        f.options.longNames = true;
        f.options.existing = ExistingOutput::Rename;  // some fixtures give two files one name
        f.Decode(ReadData(std::string("mime/") + name));
        EXPECT_EQ(Contents(f.Outputs()), Sorted(expected));
        EXPECT_TRUE(f.view.Messages().empty());
        EXPECT_EQ(f.view.Only("written: ").size(), expected.size());
        const std::vector<std::string> notices = f.view.Notices();
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                      notices.begin(), notices.end(),
                      [](const std::string& n) { return n.find(" has no end line;") != std::string::npos; })),
                  cut);
        EXPECT_EQ(std::count(notices.begin(), notices.end(),
                             "Parts of " + f.dir / "in.uue" + " nested more than 32 deep were read as text."),
                  deep ? 1 : 0);
    }
}

// yEnc and XX members in plain text, as news and older archives carry them.
TEST(MailDecode, YencAndXxMembersDecodeInOneOrSeveralParts) {
    const std::string file = RandomBytes(5000, 21);
    YencOptions news;
    news.dotStuffing = true;
    news.lineLength = 61;
    YencOptions lf;
    lf.lineEnd = "\n";
    lf.escapeOptional = true;
    struct Case {
        const char* name;
        std::string input;
        std::map<std::string, std::string> outputs;
    };
    const std::vector<Case> cases = {
        {"a post, CR LF, dots doubled", "prose\r\n" + EncodeYenc("a.bin", file, news), {{"a.bin", file}}},
        {"a post, LF, lines of 128", EncodeYenc("b.bin", file, lf) + "-- \nsig\n", {{"b.bin", file}}},
        {"three parts in order",
         EncodeYencPart("p.bin", file, 1, 3, 0, 2000) + "between\n" +
             EncodeYencPart("p.bin", file, 2, 3, 2000, 4000) +
             EncodeYencPart("p.bin", file, 3, 3, 4000, 5000),
         {{"p.bin", file}}},
        {"an empty file", EncodeYenc("e.bin", ""), {{"e.bin", ""}}},
        {"XX among UU",
         EncodeXxMember("x.bin", file) + EncodeMember("u.bin", file.substr(0, 99)),
         {{"x.bin", file}, {"u.bin", file.substr(0, 99)}}},
        {"XX, CR LF, short",
         EncodeXxMember("s.bin", file.substr(0, 10), "\r\n"),
         {{"s.bin", file.substr(0, 10)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeFixture f;
        f.Decode(c.input);
        EXPECT_EQ(f.Outputs(), c.outputs);
        EXPECT_TRUE(f.view.Messages().empty());
        EXPECT_TRUE(f.view.Notices().empty());
        // The status bar names each file, once for each of its parts.
        std::vector<std::string> shown = f.view.Only("status: ");
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
        std::vector<std::string> names;
        for (const auto& [name, bytes] : c.outputs) {
            names.push_back("Decoding: " + name);
        }
        EXPECT_EQ(Sorted(shown), names);
    }
}

// A failed check is never silent, and the file stays under its name for the user to judge.
TEST(MailDecode, AFailedSizeOrCrcCheckIsANoticeAndTheFileIsKept) {
    const std::string file = RandomBytes(3000, 22);
    const std::string post = EncodeYenc("d.bin", file);
    std::string flipped = post;
    flipped[post.find("\r\n") + 100] ^= 1;  // a data byte: the size holds, the CRC does not
    std::string shortened = post;
    shortened.replace(shortened.find("size=3000"), 9, "size=3001");
    const std::string part = EncodeYencPart("q.bin", file, 1, 2, 0, 1000);
    std::string badPart = part;
    badPart.replace(badPart.find("end=1000"), 8, "end=1001");
    const std::string crc = "Member d.bin failed its CRC check; it is damaged.";
    struct Case {
        const char* name;
        std::string input;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"a changed byte", flipped, crc},
        {"size= larger than the data", shortened, "Member d.bin failed its size check; it is damaged."},
        {"a part shorter than begin= to end=", badPart, "Member q.bin failed its size check; it is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeFixture f;
        f.Decode(c.input);
        EXPECT_EQ(f.view.Notices(), std::vector<std::string>{c.notice});
        EXPECT_EQ(f.Outputs().size(), 1u);
        EXPECT_EQ(f.result.membersRemoved, 0);
    }
}

// A member in a message's text may still be open when a part of the same name begins (and the other
// way round): neither replaces the other's file while it is written, whatever the user confirms.
TEST(MailDecode, APartNeverReplacesTheFileOfAMemberStillBeingWritten) {
    const std::string member = RandomBytes(900, 23);
    const std::string encoded = EncodeMember("a.bin", member);
    const std::string open = encoded.substr(0, encoded.rfind("`\nend"));  // no end line yet
    const std::string input =
        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
        "Content-Type: text/plain\n\n" +
        open +
        "--b\nContent-Type: application/octet-stream; name=a.bin\n"
        "Content-Transfer-Encoding: base64\n\n" +
        Base64("the part") + "--b--\n";
    for (bool ask : {false, true}) {
        SCOPED_TRACE(ask ? "confirmed" : "replace");
        DecodeFixture f;
        if (ask) {
            f.view.saveAnswers = {f.dir / "a.bin"};
        } else {
            f.options.existing = ExistingOutput::Replace;
        }
        f.Decode(input);
        EXPECT_EQ(f.Outputs(), (std::map<std::string, std::string>{{"a.bin", member}}));
        EXPECT_EQ(f.view.Messages(),
                  std::vector<std::string>{"Error: Output File already exists and could not be "
                                           "deleted. " +
                                           f.dir / "a.bin" + ": it is still being written."});
    }
}

// The name of a file from a message or a post: whichever place it comes from, the file lands under
// the name a UU member of that name gets, inside the destination, with default and with long names.
TEST(MailDecode, HostileNamesFromEveryPlaceGetTheNamesOfAUuMember) {
    const std::vector<std::string> names = {"../../etc/passwd",
                                            "/dev/stdout",
                                            "-rf",
                                            ".bashrc",
                                            "C:\\DIR\\FILE.TXT",
                                            "a\x01\x1b[31m.txt",
                                            std::string(200, 'L') + ".txt"};
    // Where a name comes from, and the input that gives it; `{}` stands for the name.
    const auto place = [](const std::string& where, const std::string& name) {
        const std::string part =
            "Content-Transfer-Encoding: base64\n\n" + Base64("data of " + name) + "--b\n";
        const std::string head = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n";
        std::string escaped;
        for (char c : name) {
            escaped += c == '\\' || c == '"' ? std::string{'\\', c} : std::string{c};
        }
        std::string percent;
        for (unsigned char c : name) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            percent += {'%', kHex[c >> 4], kHex[c & 15]};
        }
        if (where == "filename") {
            return head + "Content-Disposition: attachment; filename=\"" + escaped + "\"\n" + part;
        }
        if (where == "filename*") {
            return head + "Content-Disposition: attachment; filename*=UTF-8''" + percent + "\n" + part;
        }
        if (where == "filename*0*") {
            return head + "Content-Disposition: attachment; filename*0*=UTF-8''" + percent.substr(0, 6) +
                   ";\n filename*1*=" + percent.substr(6) + "\n" + part;
        }
        if (where == "name") {
            return head + "Content-Type: application/octet-stream; name=\"" + escaped + "\"\n" + part;
        }
        if (where == "encoded word") {
            return head + "Content-Disposition: attachment; filename=\"=?UTF-8?B?" +
                   Base64(name).substr(0, Base64(name).find_first_of("\n")) + "?=\"\n" + part;
        }
        if (where == "yEnc name=") {
            return EncodeYenc(name, "data of " + name);
        }
        return EncodeXxMember(name, "data of " + name);
    };
    for (bool longNames : {false, true}) {
        for (const char* where : {"filename", "filename*", "filename*0*", "name", "encoded word",
                                  "yEnc name=", "XX begin line"}) {
            for (const std::string& name : names) {
                if (std::string_view(where) == "encoded word" && name.size() > 40) {
                    continue;  // an encoded word is at most 75 characters
                }
                SCOPED_TRACE(std::string(where) + " " + name + (longNames ? " long" : ""));
                DecodeFixture uu;
                uu.options.longNames = longNames;
                TempDir uuDest;
                uu.Decode(EncodeMember(name, "data of " + name), uuDest.path());
                DecodeFixture f;
                f.options.longNames = longNames;
                TempDir dest;
                f.Decode(place(where, name), dest.path());
                EXPECT_EQ(ListDir(f.dir.path()), std::vector<std::string>{"in.uue"});
                EXPECT_EQ(ListDir(dest.path()), ListDir(uuDest.path()));
                EXPECT_EQ(f.Outputs(dest.path()), uu.Outputs(uuDest.path()));
                EXPECT_EQ(f.view.Only("status: "), uu.view.Only("status: "));
            }
        }
    }
}

// A mailbox of many messages, with ">From " quoting, messages without MIME headers (the first one too)
// holding a UU member, and nameless attachments named part-N by type over the whole run.
TEST(MailDecode, AMailboxOfManyMessagesWritesEveryAttachment) {
    constexpr int kMessages = 150;
    std::string mailbox;
    std::map<std::string, std::string> expected;
    int nameless = 0;
    for (int i = 0; i < kMessages; ++i) {
        const std::string data = RandomBytes(200 + i, 100 + i);
        mailbox += "From sender@example.org Mon Jan  1 00:00:00 2024\n";
        if (i % 10 == 0) {  // the first message among them: no MIME headers
            mailbox += "Subject: old style " + std::to_string(i) + "\n\n>From the archive\n" +
                       EncodeMember("old" + std::to_string(i) + ".bin", data) + "\n";
            expected["old" + std::to_string(i) + ".bin"] = data;
            continue;
        }
        mailbox += "MIME-Version: 1.0\nSubject: " + std::to_string(i) +
                   "\nContent-Type: multipart/mixed; boundary=\"=_" + std::to_string(i) +
                   "\"\n\npreamble\n--=_" + std::to_string(i) +
                   "\nContent-Type: text/plain\n\nbody\n>From quoted\n\n--=_" + std::to_string(i) + "\n";
        if (i % 3 == 0) {
            mailbox += "Content-Type: image/png\nContent-Disposition: attachment\n";
            expected["part-" + std::to_string(++nameless) + ".png"] = data;
        } else {
            mailbox += "Content-Type: application/octet-stream; name=\"m" + std::to_string(i) + ".bin\"\n";
            expected["m" + std::to_string(i) + ".bin"] = data;
        }
        mailbox +=
            "Content-Transfer-Encoding: base64\n\n" + Base64(data) + "--=_" + std::to_string(i) + "--\n\n";
    }
    DecodeFixture f;
    f.options.longNames = true;
    f.Decode(mailbox);
    EXPECT_EQ(f.Outputs(), expected);
    EXPECT_TRUE(f.view.Messages().empty());
    EXPECT_TRUE(f.view.Notices().empty());
    EXPECT_EQ(f.view.Only("written: ").size(), expected.size());
}

}  // namespace
}  // namespace quenbrix::test
