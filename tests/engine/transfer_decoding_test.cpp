// Quoted-printable and copied parts, fed in pieces cut at every place: the same bytes whatever the cut,
// the last line end held back for the part's end to decide, and never more written than promised.
#include "formats/mime/transfer_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenbrix::test {
namespace {

using namespace std::string_literals;

// The whole input through a decoder in two pieces cut at `cut`, into buffers of exactly the promised
// room.
template <typename Stream>
std::string DecodeCut(std::string_view input, std::size_t cut, bool lastLineEndIsData) {
    Stream stream;
    std::string out;
    for (const std::string_view piece : {input.substr(0, cut), input.substr(cut)}) {
        std::vector<char> buffer(stream.MaxOutput(piece.size()));
        const std::size_t written = stream.Decode(piece, buffer.data());
        EXPECT_LE(written, buffer.size());
        out.append(buffer.data(), written);
    }
    std::vector<char> buffer(stream.MaxOutput(0));
    const std::size_t written = stream.Finish(lastLineEndIsData, buffer.data());
    EXPECT_LE(written, buffer.size());
    return out.append(buffer.data(), written);
}

struct Case {
    std::string input;
    std::string decoded;  // before a boundary: the last line end is not data
};

template <typename Stream>
void CheckEveryCut(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            ASSERT_EQ(DecodeCut<Stream>(c.input, cut, false), c.decoded)
                << '"' << c.input << "\" cut at " << cut;
            // At the input's end the held line end is data.
            const std::string& in = c.input;
            const std::size_t held = !in.empty() && in.back() == '\n'
                                         ? (in.size() > 1 && in[in.size() - 2] == '\r' ? 2 : 1)
                                     : !in.empty() && in.back() == '\r' ? 1
                                                                        : 0;
            const std::string kept = DecodeCut<Stream>(c.input, cut, true);
            ASSERT_EQ(kept.substr(0, c.decoded.size()), c.decoded);
            ASSERT_LE(kept.size() - c.decoded.size(), held) << '"' << c.input << '"';
        }
    }
}

TEST(QuotedPrintableStream, DecodesLenientlyInEveryCut) {
    CheckEveryCut<QuotedPrintableStream>({
        {"caf=E9 cr=C3=A8me\n", "caf\xe9 cr\xc3\xa8me"},
        {"lower =e9 case\n", "lower \xe9 case"},
        // Soft line breaks, also with blanks after the "=" and with CR LF.
        {"long=\nline\n", "longline"},
        {"long= \t\r\nline\r\nnext\r\n", "longline\r\nnext"},
        {"a=\n=\nb", "ab"},
        // Blanks at a line's end are dropped, others kept; blanks before a soft break are data.
        {"a  \nb \t\r\nc", "a\nb\r\nc"},
        {"a  =\nb", "a  b"},
        {"a \tb", "a \tb"},
        // Bad escapes stay as they stand.
        {"=ZZ =4 =\xff=\n", "=ZZ =4 =\xff"},
        {"100=\r%\n", "100=\r%"},
        {"x=4\n", "x=4"},
        // A CR that no LF follows is data.
        {"a\rb\n", "a\rb"},
        // Empty lines are kept.
        {"a\n\n\nb\n", "a\n\n\nb"},
        {"", ""},
    });
}

TEST(QuotedPrintableStream, EndsWithTheInput) {
    // Pending escapes and blanks at the very end.
    EXPECT_EQ(DecodeCut<QuotedPrintableStream>("x=4", 3, true), "x=4");
    EXPECT_EQ(DecodeCut<QuotedPrintableStream>("x=", 2, true), "x");
    EXPECT_EQ(DecodeCut<QuotedPrintableStream>("x  ", 3, true), "x");
    EXPECT_EQ(DecodeCut<QuotedPrintableStream>("x\r", 2, true), "x\r");
    EXPECT_EQ(DecodeCut<QuotedPrintableStream>("x\r", 2, false), "x");
}

TEST(QuotedPrintableStream, HoldsNoMoreBlanksThanItsBound) {
    const std::string blanks(5000, ' ');
    const std::string decoded = DecodeCut<QuotedPrintableStream>("a" + blanks + "\nb", 2500, false);
    // Runs beyond the bound are kept; the last, shorter one is dropped as the line's end.
    EXPECT_EQ(decoded.size(), 1 + 4 * QuotedPrintableStream::kMaxHeldBlanks + 2);
}

TEST(CopyStream, CopiesAllButTheLastLineEnd) {
    CheckEveryCut<CopyStream>({
        {"a\nb\n", "a\nb"},
        {"a\r\nb\r\n", "a\r\nb"},
        {"a\r\n\r\n", "a\r\n"},
        {"a\rb\r", "a\rb"},
        {"no line end", "no line end"},
        {"\x00\xff\n"s, "\x00\xff"s},
    });
}

TEST(ClassifyTransferEncoding, NamesAndTheirVariants) {
    const std::vector<std::pair<std::string, TransferEncoding>> cases = {
        {"base64", TransferEncoding::Base64},
        {" BASE64 ", TransferEncoding::Base64},
        {"base64 (comment)", TransferEncoding::Base64},
        {"Quoted-Printable", TransferEncoding::QuotedPrintable},
        {"x-uuencode", TransferEncoding::Uuencode},
        {"uuencode", TransferEncoding::Uuencode},
        {"X-UUE", TransferEncoding::Uuencode},
        {"7bit", TransferEncoding::Identity},
        {"8bit", TransferEncoding::Identity},
        {"binary", TransferEncoding::Identity},
        {"", TransferEncoding::Identity},
        {"x-unknown", TransferEncoding::Identity},
    };
    for (const auto& [name, encoding] : cases) {
        EXPECT_EQ(ClassifyTransferEncoding(name), encoding) << name;
    }
}

}  // namespace
}  // namespace quenbrix::test
