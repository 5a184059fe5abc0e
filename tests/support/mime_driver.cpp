/*
 * Runs an input held in memory through the MIME parser and the transfer decoders and returns a
 * text manifest of what the parts yielded. Run either feeds the parser a line or a piece of one,
 * or lets Bulk pass a block of body straight to the decoder. Line creates a sink when a part
 * begins, and End finishes it, writes its manifest lines and drops it.
 */
#include "mime_driver.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "formats/base64/base64_stream.h"
#include "formats/mime/transfer_decoding.h"

namespace quenbrix::test {

namespace {

// Two digits a byte, so a line feed becomes "0a" and no name or content can break a manifest line.
// The unsigned cast keeps the index from going negative.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// One part's decoder, whichever its encoding, collecting what it writes.
class PartSink {
public:
    explicit PartSink(TransferEncoding encoding) : m_encoding(encoding), m_base64(Base64Mode::IgnoreOthers) {}

    // Decodes `data`; with `stops`, a base64 part stops where the parser must look. Returns the bytes
    // used.
    std::size_t Decode(std::string_view data, const LineStops* stops) {
        // Sized for base64, which turns four characters into at most three bytes; the other
        // encodings resize it to their own maximum.
        std::vector<char> out(data.size() + m_base64.MaxOutput(0) + 8);
        switch (m_encoding) {
            case TransferEncoding::Base64: {
                const Base64Stream::Result result = m_base64.Decode(data, out.data(), stops);
                m_bytes.append(out.data(), result.written);
                // May be less than the data's size when a stop was met, and the caller must go on
                // from there.
                return result.consumed;
            }
            case TransferEncoding::QuotedPrintable:
                out.resize(m_qp.MaxOutput(data.size()));
                m_bytes.append(out.data(), m_qp.Decode(data, out.data()));
                break;
            default:
                out.resize(m_copy.MaxOutput(data.size()));
                m_bytes.append(out.data(), m_copy.Decode(data, out.data()));
                break;
        }
        // For other encodings the caller cuts the data at the stop beforehand, as Bulk does, and
        // passes none.
        if (stops != nullptr) {
            throw std::logic_error("only base64 finds its own stops");
        }
        return data.size();
    }

    // Flushes what the decoder still holds. The line end before a MIME boundary belongs to the
    // boundary, so the flag tells the line-keeping decoders whether to keep it; base64 has no use
    // for it.
    std::string Finish(bool lastLineEndIsData) {
        std::vector<char> out(m_base64.MaxOutput(0) + m_qp.MaxOutput(0) + 8);
        std::size_t written = 0;
        switch (m_encoding) {
            case TransferEncoding::Base64:
                written = m_base64.Finish(out.data());
                break;
            case TransferEncoding::QuotedPrintable:
                written = m_qp.Finish(lastLineEndIsData, out.data());
                break;
            default:
                written = m_copy.Finish(lastLineEndIsData, out.data());
                break;
        }
        return m_bytes.append(out.data(), written);
    }

private:
    TransferEncoding m_encoding;
    Base64Stream m_base64;
    QuotedPrintableStream m_qp;
    CopyStream m_copy;
    std::string m_bytes;
};

class Driver {
public:
    Driver(InputKind kind, const MimeDriveOptions& options) : m_parser(kind), m_options(options) {}

    std::string Run(std::string_view input) {
        std::size_t at = 0;
        while (at < input.size()) {
            // Bulk needs an open part and a position at the start of a line. When it returns 0,
            // the next line goes through Feed, which moves the loop on.
            if (m_options.bulk && m_parser.InBody() && m_sink && !m_midLine) {
                const std::size_t used = Bulk(input.substr(at));
                if (used > 0) {
                    at += used;
                    continue;
                }
            }
            // One line, or its next piece.
            const std::size_t lineFeed = input.find('\n', at);
            std::size_t end = lineFeed == std::string_view::npos ? input.size() : lineFeed + 1;
            // With a piece of 4, "abcdef\n" is fed as "abcd" and "ef\n". The piece must be at
            // least 1, or the loop would not advance.
            end = std::min(end, at + m_options.piece);
            Line(m_parser.Feed(input.substr(at, end - at)));
            m_midLine = input[end - 1] != '\n';
            at = end;
        }
        // A part still open when the input runs out is ended here, so its bytes reach the
        // manifest.
        if (const std::optional<PartEnd> end = m_parser.Finish()) {
            End(*end);
        }
        return m_manifest;
    }

private:
    // Body lines handed to the decoder at once, up to the first line the parser must see. Returns the
    // bytes used (0: the parser must see the next line).
    std::size_t Bulk(std::string_view rest) {
        const LineStops& stops = m_parser.BodyStops();
        std::string_view block = rest.substr(0, m_options.block);
        std::size_t used = 0;
        // Base64 looks for the stops while decoding and reports how far it came. For the rest,
        // FindIn measures the run first and the decoder gets exactly that much.
        if (m_parser.Current()->encoding == TransferEncoding::Base64) {
            used = m_sink->Decode(block, stops.Empty() ? nullptr : &stops);
        } else {
            used = stops.FindIn(block, true);
            m_sink->Decode(block.substr(0, used), nullptr);
        }
        // These bytes did not go through Feed, so the parser has to be told of them.
        m_parser.BodyRunPassed(rest.substr(0, used));
        // The block size may cut a line. If a block of 5 from "abc\ndef\n" is used whole, it ends
        // after "d", and "ef\n" then goes through Feed.
        m_midLine = used > 0 && rest[used - 1] != '\n';
        return used;
    }

    void Line(const MimeLine& line) {
        // The old part is finished before a new sink replaces its own, and body data comes last
        // because it needs the sink to exist.
        if (line.ended) {
            End(*line.ended);
        }
        if (line.deepNesting) {
            m_manifest += "deep\n";
        }
        if (line.begins) {
            m_sink = std::make_unique<PartSink>(line.part->encoding);
        }
        if (line.kind == MimeLineKind::Body) {
            m_sink->Decode(line.data, nullptr);
        }
    }

    void End(const PartEnd& end) {
        const std::string bytes = m_sink->Finish(end.lastLineEndIsData);
        if (end.part->written) {
            const std::string name = end.part->fileName.empty()
                                         ? AttachmentName(end.part->mediaType, ++m_nameless)
                                         : end.part->fileName;
            m_manifest += "written " + Hex(name) + " " + Hex(bytes) + "\n";
        } else {
            m_manifest += "searched " + Hex(bytes) + "\n";
        }
        // Follows the part's own line, so the bytes collected before the cut are still listed.
        if (!end.complete) {
            m_manifest += "cut " + std::to_string(end.part->number) + "\n";
        }
        // Without a sink, Run does not try Bulk again until the next part begins.
        m_sink.reset();
    }

    MimeParser m_parser;
    MimeDriveOptions m_options;
    std::unique_ptr<PartSink> m_sink;
    bool m_midLine = false;
    // Parts written without a name, numbered within the input.
    std::size_t m_nameless = 0;
    std::string m_manifest;
};

}  // namespace

std::string DriveMime(std::string_view input, InputKind kind, const MimeDriveOptions& options) {
    // A new Driver for each call, so the parser state and the numbering start afresh.
    return Driver(kind, options).Run(input);
}

}  // namespace quenbrix::test
