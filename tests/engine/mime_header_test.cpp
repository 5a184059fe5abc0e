// Headers of mail and MIME parts: unfolding, the parameter forms every mail program writes (quoted,
// unquoted, RFC 2231, RFC 2047), charsets, and the bounds that keep hostile headers cheap.
#include "formats/mime/mime_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/mime/encoded_words.h"

namespace quenbrix::test {
namespace {

using namespace std::string_literals;

TEST(EncodedWords, DecodeToUtf8AndJoinNeighbours) {
    struct Case {
        std::string text;
        std::string decoded;
    };
    const std::vector<Case> cases = {
        {"=?UTF-8?B?4oKsIHJhdGVzLnR4dA==?=", "\u20ac rates.txt"},
        {"=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=", "Gr\u00fc\u00dfe aus K\u00f6ln"},
        {"=?iso-8859-1?q?caf=e9?=", "caf\u00e9"},
        // Neighbours are joined without the blanks between them; text between words stays.
        {"=?UTF-8?Q?a?= =?UTF-8?Q?b?=\t\r\n =?UTF-8?Q?c?=", "abc"},
        {"Re: =?UTF-8?Q?a?= and =?UTF-8?Q?b?= ok", "Re: a and b ok"},
        // A character split between two words comes out whole (the euro sign's three bytes).
        {"=?UTF-8?B?4oI=?= =?UTF-8?B?rA==?=", "\u20ac"},
        // Neighbours in different charsets are converted each from its own.
        {"=?ISO-8859-1?Q?=E9?= =?UTF-8?Q?=C3=A9?=", "\u00e9\u00e9"},
        // A language after "*" is not part of the charset.
        {"=?ISO-8859-1*de?Q?=FC?=", "\u00fc"},
        // Unknown charsets and bytes not valid in theirs stay bytes.
        {"=?x-no-such-charset?Q?=FF=FE?=", "\xff\xfe"},
        {"=?UTF-16BE?B?2D0=?=", "\xd8\x3d"},  // half a surrogate pair
        // What only looks like a word stays as it stands.
        {"=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
        {"=?UTF-8?Q?no end", "=?UTF-8?Q?no end"},
        {"=?UTF-8?Q?a b?=", "=?UTF-8?Q?a b?="},
        {"a=?b", "a=?b"},
        // Bytes that make a path or a control character are handed over as they are.
        {"=?UTF-8?Q?..=2F..=2Fetc=2Fpasswd=00=0A?=", "../../etc/passwd\0\n"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeEncodedWords(c.text), c.decoded) << c.text;
    }
}

TEST(ConvertToUtf8, KnownCharsetsConvertOthersFail) {
    EXPECT_EQ(ConvertToUtf8("\xe9t\xe9", "ISO-8859-1"), "\u00e9t\u00e9");
    EXPECT_EQ(ConvertToUtf8("\x80", "windows-1252"), "\u20ac");
    EXPECT_EQ(ConvertToUtf8("\xff", "utf-8"), "\xff");  // kept, not checked
    EXPECT_EQ(ConvertToUtf8("abc", "nonsense-charset"), std::nullopt);
    EXPECT_EQ(ConvertToUtf8("abc", "UTF-8//IGNORE"), std::nullopt);  // options are not for mail to choose
    EXPECT_EQ(ConvertToUtf8("\xff\xff", "SHIFT_JIS"), std::nullopt);
}

TEST(FieldParameters, ReadEveryFormOfValue) {
    struct Case {
        std::string field;
        std::string name;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"attachment; filename=plain.txt", "filename", "plain.txt"},
        {"attachment; FileName=\"quoted name.txt\"", "filename", "quoted name.txt"},
        {"attachment; filename=\"a \\\"b\\\" \\\\c.txt\"", "filename", "a \"b\" \\c.txt"},
        {"attachment; filename=\"never closed", "filename", "never closed"},
        // Unquoted with blanks, as some programs write it; comments around parts are passed over.
        {"attachment; filename=my file.txt ; size=3", "filename", "my file.txt"},
        {"attachment (a comment; with semicolon) ; filename=x.txt", "filename", "x.txt"},
        {"attachment;filename=a.txt;filename=b.txt", "filename", "a.txt"},
        {"attachment; size=3", "filename", std::nullopt},
        {"attachment; filename", "filename", std::nullopt},
        // RFC 2231: charset and language, percent escapes, continuations in any order.
        {"attachment; filename*=UTF-8''%E2%82%AC%20rates.txt", "filename", "\u20ac rates.txt"},
        {"attachment; filename*=iso-8859-1'de'Gr%FC%DFe.txt", "filename", "Gr\u00fc\u00dfe.txt"},
        {"attachment; filename*1=\"two\"; filename*0*=UTF-8''%E2%82%AC-; filename*2*=%2Dthree", "filename",
         "\u20ac-two-three"},
        {"attachment; filename*0=\"it's \"; filename*1=\"fine\"", "filename", "it's fine"},
        {"attachment; filename*=''no-charset%21", "filename", "no-charset!"},
        {"attachment; filename*=x-unknown''%FF%FE", "filename", "\xff\xfe"},
        // The RFC 2231 form wins over the plain one, whichever comes first.
        {"attachment; filename=old.txt; filename*=UTF-8''new.txt", "filename", "new.txt"},
        // RFC 2047 words in a parameter, forbidden but common.
        {"attachment; filename=\"=?UTF-8?B?4oKsLnR4dA==?=\"", "filename", "\u20ac.txt"},
        {"attachment; filename==?ISO-8859-1?Q?caf=E9.txt?=", "filename", "caf\u00e9.txt"},
        // Hostile names come through byte for byte.
        {"attachment; filename=\"../../.bashrc\"", "filename", "../../.bashrc"},
        {"attachment; filename*=UTF-8''a%2Fb%00c%0D%0A", "filename", "a/b\0c\r\n"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldParameters(c.field).Text(c.name), c.text) << c.field;
    }
    EXPECT_EQ(FieldParameters("Multipart/Mixed; boundary=\"=_a b\"").Token(), "multipart/mixed");
    EXPECT_EQ(FieldParameters("multipart/mixed; boundary=\"=?UTF-8?Q?x?=\"").Raw("boundary"),
              "=?UTF-8?Q?x?=");
    EXPECT_EQ(FieldParameters("text/plain garbage; charset=x").Token(), "text/plain");
}

TEST(HeaderCollector, UnfoldsKnownFieldsWhateverTheirCase) {
    HeaderCollector header;
    for (const char* line :
         {"Received: from a", "\tby b", "content-TYPE: multipart/mixed;", "\tboundary=\"xyz\"",
          "X-Other: dropped", " continued",
          "Subject: =?UTF-8?Q?Re=3A?=", " =?UTF-8?Q?_hello?=", "Content-Type: text/plain",
          "Content-Transfer-Encoding :  Base64", "MIME-Version: 1.0", "not a header line"}) {
        header.AddLine(line);
    }
    const ContentHeader content = ReadContentHeader(header);
    EXPECT_TRUE(content.mimeVersion);
    EXPECT_EQ(content.MediaType(), "multipart/mixed");  // the first of two fields counts
    EXPECT_EQ(content.boundary, "xyz");
    EXPECT_EQ(content.encoding, TransferEncoding::Base64);
    EXPECT_EQ(content.subject, "Re: hello");
    EXPECT_FALSE(content.fileName);
}

TEST(ReadContentHeader, DefaultsAndNames) {
    struct Case {
        std::vector<std::string> lines;
        std::string mediaType;
        std::optional<std::string> fileName;
        std::string disposition;
    };
    const std::vector<Case> cases = {
        {{}, "text/plain", std::nullopt, ""},
        {{"Content-Type: image"}, "text/plain", std::nullopt, ""},  // not a type: the default
        {{"Content-Type: IMAGE/PNG; name=a.png"}, "image/png", "a.png", ""},
        // Content-Disposition's filename before Content-Type's name; an empty one is none.
        {{"Content-Type: image/png; name=a.png", "Content-Disposition: inline; filename=b.png"},
         "image/png",
         "b.png",
         "inline"},
        {{"Content-Type: image/png; name=a.png", "Content-Disposition: ATTACHMENT; filename=\"\""},
         "image/png",
         "a.png",
         "attachment"},
    };
    for (const Case& c : cases) {
        HeaderCollector header;
        for (const std::string& line : c.lines) {
            header.AddLine(line);
        }
        const ContentHeader content = ReadContentHeader(header);
        EXPECT_EQ(content.MediaType(), c.mediaType);
        EXPECT_EQ(content.fileName, c.fileName);
        EXPECT_EQ(content.disposition, c.disposition);
    }
    HeaderCollector none;
    EXPECT_EQ(ReadContentHeader(none, "message/rfc822").MediaType(), "message/rfc822");
}

TEST(HeaderCollector, HostileHeadersStayBounded) {
    // A field of megabytes keeps its first kMaxFieldBytes, and a long name in it survives whole.
    const std::string name(10000, 'n');
    HeaderCollector header;
    header.AddLine("Content-Disposition: attachment; filename=\"" + name + ".bin\"");
    for (int i = 0; i < 100000; ++i) {
        header.AddLine(" ; x" + std::to_string(i) + "=y");
    }
    header.AddLine("Content-Type: application/octet-stream");
    EXPECT_EQ(header.Value(HeaderField::ContentDisposition).size(), HeaderCollector::kMaxFieldBytes);
    EXPECT_EQ(ReadContentHeader(header).fileName, name + ".bin");

    // A million parameters: read up to the bound, the name found, nothing kept beyond.
    std::string field = "attachment";
    while (field.size() < 4'000'000) {
        field += ";a=b";
    }
    field += "; filename=late.txt";
    const FieldParameters parameters(field);
    EXPECT_EQ(parameters.Raw("a"), "b");
    EXPECT_EQ(parameters.Text("filename"), std::nullopt);  // past kMaxParameters
    EXPECT_EQ(FieldParameters(field.substr(field.size() - 100)).Text("filename"), "late.txt");
}

}  // namespace
}  // namespace quenbrix::test
