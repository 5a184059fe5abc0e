// base64 decoded as one stream of characters, for the data of a base64 member (`begin-base64` ...
// `====`) and of a MIME part whose transfer encoding is base64. The stream is fed in pieces of any size,
// whole blocks of raw input or single lines with their line ends; everything it needs from one piece to
// the next is kept in the object, which never allocates.
//
// The rules, the same for every piece size and every processor:
// - Line ends (CR, LF) and blanks (space, tab) are not data. Every four characters of the alphabet
//   A-Z a-z 0-9 + / give three bytes, whatever lines they stand on.
// - "=" after two characters of a group gives their one byte, after three their two bytes; either way the
//   group ends there, and the next character starts a new group, on the same line or a later one (as GNU
//   uudecode reads "YQ==Yg==": "ab"). A second "=" after the first of "==" belongs to it; where it is
//   missing nothing is lost. Any other "=" is stray.
// - At the end (Finish) a group left open by two or three characters gives its one or two bytes; a single
//   character, six bits, gives none.
// - A character outside the alphabet, and a stray "=", is treated as the mode says:
//   - Base64Mode::IgnoreOthers (MIME): it is not data and is passed over alone.
//   - Base64Mode::PassOverLines (a base64 member): its whole line is passed over as if it were not
//     there, and counted once in PassedOverLines. "The whole line" is exact for lines of up to
//     kLinePiece characters of data; a longer line is taken in pieces of kLinePiece such characters
//     (the alphabet and "="), and only the piece that holds the bad character and the rest of the line
//     are passed over: holding back more would need memory without bound.
//
// Stopping at lines the caller must look at itself: Decode can be given LineStops, a few line prefixes
// (a MIME boundary's "--", a member's "===="). At every line start, it stops before a line that begins
// with one of them, or whose first bytes are all the piece holds and could still begin one: the caller
// looks at that line, and hands it back (alone, without stops) when it turns out to be data. A line
// starts after a LF, after a CR that no LF follows, and at the start of the stream.
//
// Lines of the usual kind (all of the alphabet, a multiple of four characters long, as every encoder
// writes them) are decoded a line at a time straight into the output; the rules above are what every
// other line goes through, and the two give the same bytes (the tests hold both against a model that
// takes one byte at a time).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quenbrix {

// Line prefixes at which a stream decoder stops. Up to kMaxPrefixes, each of 1 to kMaxPrefixLength bytes;
// Add refuses more or longer ones.
class LineStops {
public:
    static constexpr std::size_t kMaxPrefixes = 6;
    static constexpr std::size_t kMaxPrefixLength = 15;

    bool Add(std::string_view prefix);
    bool Empty() const { return m_count == 0; }
    // Whether a byte can begin a prefix: the quick test before Matches.
    bool MayStart(unsigned char c) const { return m_first[c]; }
    // Whether every prefix begins with a byte that is neither base64 data nor a line end, so that a line
    // of data can never be one.
    bool StartOutsideData() const { return m_outsideData; }
    // Whether `rest` (a line's bytes up to the end of the piece at hand) begins with a prefix, or ends
    // before it can be told (it is a non-empty beginning of one).
    bool Matches(std::string_view rest) const;
    // Index of the first line start in `data` at which Matches holds, or data.size() when there is none;
    // `atLineStart` says whether data[0] starts a line (not when it is the LF of a CR LF split between
    // two pieces). For callers that scan other parts (copied or quoted-printable ones) for the same
    // lines.
    std::size_t FindIn(std::string_view data, bool atLineStart) const;

private:
    std::array<std::array<char, kMaxPrefixLength>, kMaxPrefixes> m_prefix{};
    std::array<std::uint8_t, kMaxPrefixes> m_length{};
    std::size_t m_count = 0;
    std::array<bool, 256> m_first{};
    bool m_outsideData = true;
};

enum class Base64Mode { IgnoreOthers, PassOverLines };

// The ways of decoding; all give the same bytes. Best is the widest one this processor runs.
enum class Base64Kernel { Plain, Ssse3, Avx2, Avx512 };
bool KernelAvailable(Base64Kernel kernel);
Base64Kernel BestBase64Kernel();

class Base64Stream {
public:
    // Data characters of a long line taken as one piece in Base64Mode::PassOverLines.
    static constexpr std::size_t kLinePiece = 8192;

    explicit Base64Stream(Base64Mode mode, Base64Kernel kernel = BestBase64Kernel());

    struct Result {
        std::size_t consumed = 0;  // input bytes used; all of them unless `stopped`
        std::size_t written = 0;   // bytes put at `out`
        bool stopped = false;      // stopped before the line at input[consumed], see LineStops
    };

    // Decodes `input` (following whatever came before) into `out`, which must have room for
    // MaxOutput(input.size()) bytes; nothing is written beyond that room, but the bytes in it behind those
    // the result counts may have been overwritten (a vector step stores a little more than it makes). Bytes
    // that may still be taken back (the current line in Base64Mode::PassOverLines) and a group not yet whole
    // are held, and come out with later input or at Finish. `stops` may be null.
    Result Decode(std::string_view input, char* out, const LineStops* stops = nullptr);

    // The end of the stream: writes what is held (at most MaxOutput(0) bytes) and returns their number.
    // The object then starts a new stream; PassedOverLines keeps its count until Reset.
    std::size_t Finish(char* out);

    // Room Decode needs for `inputSize` more bytes: three bytes for every four characters held or given.
    std::size_t MaxOutput(std::size_t inputSize) const { return (m_length + inputSize) * 3 / 4; }

    // Lines passed over in Base64Mode::PassOverLines since construction or Reset.
    std::size_t PassedOverLines() const { return m_passedOver; }

    // A new stream, as constructed.
    void Reset();

    // Six-bit values held, and the most there can be: what lets the object never allocate.
    static constexpr std::size_t kFlushAt = 8192;
    static constexpr std::size_t kCapacity = kFlushAt + 2 * kLinePiece + 512;

private:
    // The decoding loop, compiled once for each instruction set (so that its vector steps are inlined).
    friend struct Base64StreamLoops;
    template <Base64Kernel K>
    Result DecodeWith(const char* in, std::size_t size, char* out, const LineStops* stops);
    // DecodeWith, but whole lines of data (up to kLineRunChars characters of the alphabet, a multiple
    // of four, then a line end) met at a group's start are decoded straight into `out` as they come,
    // without going through the held values; every other line is left to DecodeWith alone.
    template <Base64Kernel K>
    Result DecodeLines(const char* in, std::size_t size, char* out, const LineStops* stops);
    static constexpr std::size_t kLineRunChars = 252;
    template <Base64Kernel K>
    std::size_t Flush(char* out);

    // One byte the vector steps leave to the plain rules. Returns false when the stream stops there.
    bool Step(const char* in, std::size_t size, std::size_t& at, const LineStops* stops);
    void Token(char c);
    void BadCharacter();
    void LineEnd(char c);
    void Commit();
    void Rollback();

    Base64Mode m_mode;
    Base64Kernel m_kernel;
    // Six-bit values waiting to be packed, from the start of a group; "=" completes its group with
    // zeros and records in m_pads how many of the group's bytes are kept.
    std::array<std::uint8_t, kCapacity + 256> m_values;
    std::size_t m_length = 0;
    // Values that can no longer be taken back (all of them in Base64Mode::IgnoreOthers).
    std::size_t m_committed = 0;
    struct Pad {
        std::uint16_t end;  // index one past the padded group's last value
        std::uint16_t kept;
    };
    std::array<Pad, kCapacity / 4 + 64> m_pads;
    std::size_t m_padCount = 0;
    // The first "=" of "==" came; a second one is expected.
    bool m_secondPad = false;
    bool m_secondPadAtCommit = false;
    // Data characters of the current line since its start or its last piece.
    std::size_t m_lineChars = 0;
    // The current line holds a bad character and is being passed over to its end.
    bool m_lineBad = false;
    // The next byte starts a line; the last byte was a CR (a LF now ends the same line).
    bool m_atLineStart = true;
    bool m_afterCr = false;
    std::size_t m_passedOver = 0;
};

}  // namespace quenbrix
