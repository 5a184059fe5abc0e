/*
 * Serves reads of an assembled name by finding the piece that covers each offset and reading that
 * piece's file or making its bytes up. Assemble lays the pieces out, OpenForRead makes one layout
 * current, ReadAt walks it through PieceFile and MadeUp, and Close releases the files. When a
 * piece fails, EndAt pulls the input's end forward, and later reads and size queries keep to it.
 * Separately, Hold parks an already opened descriptor until OpenForRead hands it out with what is
 * known of its file.
 */
#include "postings/assembled_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "io/file_buffer.h"
#include "io/file_message.h"
#include "run/uu_decode.h"

namespace quenbrix {

std::int64_t InputPiece::Length() const {
    if (!path.empty()) {
        return end - begin;
    }
    // Every started line costs one LF: 300 zeros make (300 + 127) / 128 = 3 lines, so 303 bytes.
    // MadeUp must produce exactly this many, since ReadAt advances by the length it asked for.
    const std::int64_t lines = (yencZeros + kZeroLineLength - 1) / kZeroLineLength;
    return static_cast<std::int64_t>(text.size()) + yencZeros + lines;
}

AssembledInputs::~AssembledInputs() {
    if (m_open >= 0) {
        Close(m_open);
    }
    Hold({}, -1);
}

void AssembledInputs::Hold(const std::string& path, int fd, std::int64_t lookedSize,
                           std::string lookedBytes) {
    if (m_held >= 0) {
        m_files.Close(m_held);
    }
    m_heldPath = path;
    m_held = fd;
    m_heldSize = fd >= 0 ? lookedSize : -1;
    m_heldBytes = m_heldSize >= 0 ? std::move(lookedBytes) : std::string();
}

void AssembledInputs::Assemble(const std::string& name, std::vector<InputPiece> pieces) {
    Assembled input;
    for (InputPiece& piece : pieces) {
        // Dropping empty pieces keeps `starts` strictly increasing, so that the search in ReadAt
        // finds one piece per offset. Path and length are read before the piece is moved away.
        if (piece.Length() > 0) {
            if (input.firstPath.empty()) {
                input.firstPath = piece.path;
            }
            input.starts.push_back(input.size);
            input.size += piece.Length();
            input.pieces.push_back(std::move(piece));
        }
    }
    m_inputs[name] = std::move(input);
}

void AssembledInputs::Forget(const std::string& name) {
    m_inputs.erase(name);
}

// Only a lookup that follows links is answered here; one about the link itself goes underneath,
// even for an assembled name.
EntryKind AssembledInputs::Lookup(const std::string& path, bool followLinks) {
    // A held path that its look found to be a regular file is not looked up again: in a batch that
    // would be a lookup more for every input.
    if (followLinks && (m_inputs.contains(path) || (m_heldSize >= 0 && path == m_heldPath))) {
        return EntryKind::Other;
    }
    return m_files.Lookup(path, followLinks);
}

std::int64_t AssembledInputs::RegularFileSize(const std::string& path) {
    return m_inputs.contains(path) ? -1 : m_files.RegularFileSize(path);
}

int AssembledInputs::OpenForRead(const std::string& path) {
    const auto found = m_inputs.find(path);
    if (found == m_inputs.end() && m_held >= 0 && path == m_heldPath) {
        // Ownership passes to the caller here: with m_held back at -1, neither Hold nor the
        // destructor closes the descriptor, and a second open of the path goes underneath.
        m_given = m_held;
        m_givenLooked = m_heldSize >= 0;
        m_givenSize = m_heldSize;
        m_givenBytes = std::move(m_heldBytes);
        m_held = -1;
        m_heldSize = -1;
        m_heldBytes.clear();
        return m_given;
    }
    if (found == m_inputs.end()) {
        return m_files.OpenForRead(path);
    }
    if (m_open >= 0) {
        errno = EBUSY;  // a run reads one input at a time
        return -1;
    }
    // A descriptor held only for its number, unique while the input is open: the pieces' files are
    // opened as their bytes are reached, so that a file that cannot be read is named in its message.
    m_open = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (m_open >= 0) {
        // This points into m_inputs. Assembling other names leaves the entry where it is, but
        // forgetting or reassembling this one while it is open would change it under the reads.
        m_current = &found->second;
        m_endsAt = m_current->size;
    }
    return m_open;
}

int AssembledInputs::PieceFile(std::size_t index) {
    const InputPiece& piece = m_current->pieces[index];
    // The first piece's file is kept open as long as the input is: in a mailbox it holds most pieces.
    if (piece.path == m_current->firstPath && m_first >= 0) {
        return m_first;
    }
    if (piece.path == m_otherPath && m_other >= 0) {
        return m_other;
    }
    std::string failure;
    int fd = -1;
    switch (m_files.Lookup(piece.path, true)) {
        case EntryKind::None:
            failure = FileNotFoundMessage(piece.path);
            break;
        case EntryKind::Directory:
            failure = PreparingFailedMessage(piece.path, true, EISDIR);
            break;
        case EntryKind::Other:
            fd = m_files.OpenForRead(piece.path);
            if (fd < 0) {
                failure = PreparingFailedMessage(piece.path, true, errno);
            }
            break;
    }
    if (fd < 0) {
        EndAt(m_current->starts[index], failure);
        return -1;
    }
    if (piece.path == m_current->firstPath) {
        m_first = fd;
    } else {
        // One slot serves every file but the first, so moving on to a third file closes the
        // second; going back to that one opens it again.
        if (m_other >= 0) {
            m_files.Close(m_other);
        }
        m_other = fd;
        m_otherPath = piece.path;
    }
    return fd;
}

void AssembledInputs::EndAt(std::int64_t offset, const std::string& message) {
    if (offset < m_endsAt) {
        m_endsAt = offset;
        m_view.ShowMessage(message);
    }
}

ssize_t AssembledInputs::ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    // Only a request that lies wholly within the kept bytes is served: with 1000 of them, 400 at
    // offset 600 are copied, while 401 there are read from the file.
    if (fd == m_given && offset >= 0 && static_cast<std::size_t>(offset) + count <= m_givenBytes.size()) {
        // Bytes the look read a moment ago, as a read now would give them.
        std::memcpy(buffer, m_givenBytes.data() + offset, count);
        return static_cast<ssize_t>(count);
    }
    if (fd != m_open) {
        return m_files.ReadAt(fd, buffer, count, offset);
    }
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count && offset < m_endsAt) {
        // The first start beyond `offset` is one past the wanted piece: with starts 0, 100 and
        // 250, offset 100 finds 250, hence index 1 and `within` 0.
        const auto next = std::upper_bound(m_current->starts.begin(), m_current->starts.end(), offset);
        const auto index = static_cast<std::size_t>(next - m_current->starts.begin()) - 1;
        const InputPiece& piece = m_current->pieces[index];
        const std::int64_t within = offset - m_current->starts[index];
        const std::int64_t left = std::min(piece.Length() - within, m_endsAt - offset);
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(count - done)));
        if (piece.path.empty()) {
            done += MadeUp(piece, within, want, out + done);
            offset += static_cast<std::int64_t>(want);
            continue;
        }
        const int file = PieceFile(index);
        if (file < 0) {
            break;
        }
        const ssize_t got = m_files.ReadAt(file, out + done, want, piece.begin + within);
        if (got <= 0) {
            EndAt(offset, got < 0 ? FileMessage("Error Reading Block from File", piece.path, errno)
                                  : FileMessage("Error Reading Block from File", piece.path,
                                                "it is shorter than it was when it was looked through"));
            break;
        }
        done += static_cast<std::size_t>(got);
        offset += got;
    }
    // Failures of a piece went to the view, so the caller gets the bytes read before them, or 0 as
    // at a normal end.
    return static_cast<ssize_t>(done);
}

std::size_t AssembledInputs::MadeUp(const InputPiece& piece, std::int64_t within, std::size_t count,
                                    char* out) {
    std::size_t done = 0;
    const auto text = static_cast<std::int64_t>(piece.text.size());
    if (within < text) {
        done = std::min(count, static_cast<std::size_t>(text - within));
        std::memcpy(out, piece.text.data() + within, done);
        within += static_cast<std::int64_t>(done);
    }
    // Lines of kZeroLineLength "*" and a LF; the last line holds what is left.
    const std::int64_t fullLines = piece.yencZeros / kZeroLineLength;
    const std::int64_t rest = piece.yencZeros % kZeroLineLength;
    for (std::int64_t at = within - text; done < count; ++at, ++done) {
        const std::int64_t line = at / (kZeroLineLength + 1);
        const std::int64_t column = at % (kZeroLineLength + 1);
        const std::int64_t length = line < fullLines ? kZeroLineLength : rest;
        out[done] = column < length ? '*' : '\n';
    }
    return done;
}

std::int64_t AssembledInputs::Size(int fd) {
    if (fd == m_given && m_givenSize >= 0) {
        return std::exchange(m_givenSize, -1);
    }
    return fd == m_open ? m_endsAt : m_files.Size(fd);
}

void AssembledInputs::CloseFiles() {
    // Both slots go back to -1, since PieceFile would otherwise use a closed descriptor for the
    // next input.
    for (int* fd : {&m_first, &m_other}) {
        if (*fd >= 0) {
            m_files.Close(*fd);
            *fd = -1;
        }
    }
    m_otherPath.clear();
}

bool AssembledInputs::Close(int fd) {
    // What the look found is dropped with the descriptor, because the system may give the same
    // number to another file next. The descriptor itself is closed underneath, by the branch after
    // this one.
    if (fd == m_given) {
        m_given = -1;
        m_givenLooked = false;
        m_givenSize = -1;
        m_givenBytes.clear();
    }
    if (fd != m_open) {
        return m_files.Close(fd);
    }
    CloseFiles();
    ::close(m_open);
    m_open = -1;
    m_current = nullptr;
    return true;
}

}  // namespace quenbrix
