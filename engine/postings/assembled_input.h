// Inputs made of byte ranges of other files, read one after the other as one file: the parts of a
// posting in their order, or what a mailbox holds besides the parts. A file system over another one:
// a name given to Assemble opens its pieces; every other name, and every output, goes to the file system
// underneath unchanged.
//
// An assembled input is a file of the pieces' total size, read at any offset (so the run's gauge and
// block reads work as on any file); only one is open at a time, and it holds at most two descriptors,
// opening each piece's file when its bytes are first read. A piece whose file cannot be opened or read,
// or that has become shorter than it was, ends the input there, with a message through the view that
// names that file ("File: NAME not Found.", "Error Preparing NAME for Read. ...", "Error Reading Block
// from File NAME: ..."): what followed would be spliced onto the wrong data.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "io/file_system.h"
#include "run/decode_view.h"

namespace quenbrix {

// The bytes [begin, end) of the file `path`; or, with an empty path, bytes made up here: `text` as it
// stands, then `yencZeros` zero bytes as yEnc data, lines of 128 "*" (a "*" is a zero byte), each ended
// by LF, the last one shorter. So a yEnc posting that lacks a part can be read as if the part held zeros.
struct InputPiece {
    std::string path;
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::string text;
    std::int64_t yencZeros = 0;

    // The piece's bytes in the assembled input.
    std::int64_t Length() const;
};

// The piece of the bytes [begin, end) of the file `path`.
inline InputPiece FileBytes(std::string path, std::int64_t begin, std::int64_t end) {
    InputPiece piece;
    piece.path = std::move(path);
    piece.begin = begin;
    piece.end = end;
    return piece;
}

// Characters to a line of the yEnc data of made-up zeros.
inline constexpr std::int64_t kZeroLineLength = 128;

class AssembledInputs final : public FileSystem {
public:
    AssembledInputs(FileSystem& files, DecodeView& view) : m_files(files), m_view(view) {}
    // Closes a held descriptor that was not taken.
    ~AssembledInputs() override;
    AssembledInputs(const AssembledInputs&) = delete;
    AssembledInputs& operator=(const AssembledInputs&) = delete;

    // From now on `name`, looked up or opened for reading, is the pieces one after the other. Empty
    // pieces are dropped.
    void Assemble(const std::string& name, std::vector<InputPiece> pieces);
    // `name` goes to the file system underneath again. Not while it is open.
    void Forget(const std::string& name);
    // The next OpenForRead of `path` gets `fd`, a descriptor of the regular file it names opened
    // already (when the input was looked through), instead of opening it again. A descriptor held
    // before and not taken is closed; -1 holds nothing. With `lookedSize`, what IndexInput returned
    // for it (the file read at offsets and found of that size), the run is not made to ask again:
    // the path is a file to its lookup, the descriptor no stream, and its first size query is
    // answered with that size (a file that grows is read on as far as it has grown all the same).
    // `lookedBytes`, the whole file as the look read it, serves the run's reads of those bytes.
    void Hold(const std::string& path, int fd, std::int64_t lookedSize = -1, std::string lookedBytes = {});

    int OpenForRead(const std::string& path) override;
    int OpenForWrite(const std::string& path) override { return m_files.OpenForWrite(path); }
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override;
    bool IsStream(int fd) override {
        return fd != m_open && !(fd == m_given && m_givenLooked) && m_files.IsStream(fd);
    }
    ssize_t Read(int fd, void* buffer, std::size_t count) override { return m_files.Read(fd, buffer, count); }
    ssize_t Write(int fd, const void* buffer, std::size_t count) override {
        return m_files.Write(fd, buffer, count);
    }
    bool Close(int fd) override;
    std::int64_t Size(int fd) override;
    // Followed, an assembled name is a file, and so is a held path whose look was passed on.
    EntryKind Lookup(const std::string& path, bool followLinks) override;
    bool Remove(const std::string& path) override { return m_files.Remove(path); }
    std::optional<FileId> Identify(const std::string& path, bool followLinks) override {
        return m_files.Identify(path, followLinks);
    }
    std::int64_t RegularFileSize(const std::string& path) override;

private:
    struct Assembled {
        std::vector<InputPiece> pieces;
        // Where each piece starts in the assembled input.
        std::vector<std::int64_t> starts;
        std::int64_t size = 0;
        // The file of the first piece read from a file.
        std::string firstPath;
    };

    // The descriptor of the open input's piece `index` (opened now if need be), or -1 after its message.
    int PieceFile(std::size_t index);
    // Bytes `within` the made-up piece `piece`, up to `count` into `out`.
    static std::size_t MadeUp(const InputPiece& piece, std::int64_t within, std::size_t count, char* out);
    void CloseFiles();
    // The open input ends at `offset`, with `message` unless it is empty.
    void EndAt(std::int64_t offset, const std::string& message);

    FileSystem& m_files;
    DecodeView& m_view;
    std::unordered_map<std::string, Assembled> m_inputs;
    // The open input: its handle (the descriptor of its first piece's file), what it is, where it ends
    // (its size unless a piece failed), the descriptor of its first piece's file and one kept for
    // another file.
    int m_open = -1;
    const Assembled* m_current = nullptr;
    std::int64_t m_endsAt = 0;
    int m_first = -1;
    std::string m_otherPath;
    int m_other = -1;
    // A descriptor opened already for the next OpenForRead of m_heldPath, and what the look found.
    std::string m_heldPath;
    int m_held = -1;
    std::int64_t m_heldSize = -1;
    std::string m_heldBytes;
    // The held descriptor once it was given out, until it is closed: whether its look was passed on,
    // and the size not yet asked for (-1 once asked).
    int m_given = -1;
    bool m_givenLooked = false;
    std::int64_t m_givenSize = -1;
    std::string m_givenBytes;
};

}  // namespace quenbrix
