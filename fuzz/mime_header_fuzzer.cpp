// Fuzz target: the readers of header text and of quoted-printable and copied parts. Arbitrary lines make
// a header: the kept fields stay within their bound and what is read from them never fails; parameters,
// encoded words and charsets take any bytes. Quoted-printable and copied data, cut into two pieces at
// any place, decode exactly as in one piece, within the room each call promised (the buffers have
// exactly that size, so AddressSanitizer sees a byte more), and a quoted-printable text without "=" or
// blanks at line ends comes out as it went in.
//
// Input, bytes 0-1: where to cut the data. Then the data, also read as header lines.
#include <string>
#include <vector>

#include "formats/mime/encoded_words.h"
#include "formats/mime/mime_header.h"
#include "formats/mime/mime_parser.h"
#include "formats/mime/transfer_decoding.h"
#include "fuzz_support.h"

namespace quenbrix::fuzz {
namespace {

template <typename Stream>
std::string DecodeCut(std::string_view text, std::size_t cut, bool lastLineEndIsData) {
    Stream stream;
    std::string out;
    for (const std::string_view piece : {text.substr(0, cut), text.substr(cut)}) {
        std::vector<char> buffer(stream.MaxOutput(piece.size()));
        out.append(buffer.data(), stream.Decode(piece, buffer.data()));
    }
    std::vector<char> buffer(stream.MaxOutput(0) + 1);
    out.append(buffer.data(), stream.Finish(lastLineEndIsData, buffer.data()));
    return out;
}

template <typename Stream>
void CheckCuts(std::string_view text, std::size_t cut) {
    for (const bool keep : {false, true}) {
        FUZZ_CHECK(DecodeCut<Stream>(text, cut, keep) == DecodeCut<Stream>(text, text.size(), keep),
                   "a cut at %zu changes the bytes", cut);
    }
}

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    using namespace quenbrix::fuzz;
    InputReader input(data, size);
    const std::size_t cutAt = input.Byte() << 8 | input.Byte();
    const std::string_view text = input.Rest();

    HeaderCollector header;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        header.AddLine(text.substr(at, end - at));
        at = end + 1;
    }
    for (const HeaderField field :
         {HeaderField::ContentType, HeaderField::ContentDisposition, HeaderField::ContentTransferEncoding,
          HeaderField::MimeVersion, HeaderField::Subject}) {
        FUZZ_CHECK(header.Value(field).size() <= HeaderCollector::kMaxFieldBytes, "a field of %zu bytes",
                   header.Value(field).size());
    }
    const ContentHeader content = ReadContentHeader(header);
    FUZZ_CHECK(!content.type.empty() && !content.subtype.empty(), "an empty media type");
    FUZZ_CHECK(!content.fileName || !content.fileName->empty(), "an empty name given as a name");
    const FieldParameters parameters(text);
    (void)parameters.Text("filename");
    const std::string decoded = DecodeEncodedWords(text);
    if (text.find("=?") == std::string_view::npos) {
        FUZZ_CHECK(decoded == text, "text without encoded words changed");
    }
    (void)ConvertToUtf8(text, text.substr(0, text.find('\n')));

    const std::size_t cut = text.empty() ? 0 : cutAt % (text.size() + 1);
    CheckCuts<QuotedPrintableStream>(text, cut);
    CheckCuts<CopyStream>(text, cut);
    if (text.find_first_of("= \t\r") == std::string_view::npos) {
        FUZZ_CHECK(DecodeCut<QuotedPrintableStream>(text, cut, true) == text, "plain text changed");
    }
    return 0;
}
