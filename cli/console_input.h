// The console program's inputs as the decode run sees them. The name "-" is standard input, read to its
// end unless it is a regular file (which is read like any named file). A joined input (--join) is
// several files read one after the other as one stream, under the name of its first file: a posting
// split over several files decodes as the one text it was. Every other name, and every output, goes to
// the file system underneath unchanged; the outputs being written are kept named for the signal handler
// that removes them (RemoveOnSignal). One instance serves one run at a time.
#pragma once

#include <string>
#include <vector>

#include "io/file_system.h"
#include "run/decode_view.h"

namespace quenbrix {

inline constexpr std::string_view kStandardInputName = "-";

class ConsoleInput final : public FileSystem {
public:
    // `standardInput` is the descriptor "-" reads (-1: none); it is never closed here. A part of a
    // joined input that cannot be read ends the joined input there, with its message through `view`
    // (the run's own texts for an input: "File: NAME not Found.", "Error Preparing NAME for Read.",
    // "Error Reading Block from File", each with the name and the system's reason).
    ConsoleInput(FileSystem& files, DecodeView& view, int standardInput);
    ~ConsoleInput() override;
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // From now on the name `parts.front()` opens all of `parts`, in order, as one stream. Its size is
    // the sum of theirs when every part has one, else not known. A first part that is missing is a
    // missing input; one that cannot be opened fails the open.
    void Join(std::vector<std::string> parts);

    // The run looks its input up following links, and its outputs without: only the former is taken
    // for "-" or a joined input.
    EntryKind Lookup(const std::string& path, bool followLinks) override;
    // Followed, "-" is the file standard input is.
    std::optional<FileId> Identify(const std::string& path, bool followLinks) override;
    // "-" and a joined input are read once, as streams.
    std::int64_t RegularFileSize(const std::string& path) override {
        return IsInput(path) ? -1 : m_files.RegularFileSize(path);
    }
    int OpenForRead(const std::string& path) override;
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override;
    bool IsStream(int fd) override;
    ssize_t Read(int fd, void* buffer, std::size_t count) override;
    bool Close(int fd) override;
    std::int64_t Size(int fd) override;

    int OpenForWrite(const std::string& path) override;
    ssize_t Write(int fd, const void* buffer, std::size_t count) override {
        return m_files.Write(fd, buffer, count);
    }
    bool Remove(const std::string& path) override { return m_files.Remove(path); }

private:
    struct Part {
        std::string name;
        int fd = -1;  // -1: the part cannot be read, and `failure` says why
        bool stream = false;
        std::int64_t offset = 0;  // a file's next read
        int error = 0;
        std::string failure;
    };

    bool IsInput(const std::string& path) const;
    bool IsJoined(const std::string& path) const {
        return !m_joinNames.empty() && path == m_joinNames.front();
    }
    int OpenStandardInput();
    // One part opened, or its failure noted.
    Part OpenPart(const std::string& name);
    int OpenJoined();
    // Reads the current part; at its end, or at a part that cannot be read, goes on with the next or ends.
    ssize_t ReadJoined(void* buffer, std::size_t count);
    // The descriptor of standard input while it is open as a stream: its calls are answered here.
    bool IsStreamedStandardInput(int fd) const { return fd >= 0 && fd == m_streamedStandardInput; }

    FileSystem& m_files;
    DecodeView& m_view;
    const int m_standardInput;
    std::vector<std::string> m_joinNames;
    int m_streamedStandardInput = -1;
    // While the joined input is open: its handle (a descriptor held only to keep its number unique), its
    // parts up to the first that cannot be read, and the one being read.
    int m_joined = -1;
    std::vector<Part> m_parts;
    std::size_t m_current = 0;
    // The output files being written, created by this process (a mail's part and a member in its text
    // may be open at once), and where the signal handler keeps their names.
    struct Writing {
        int fd = -1;
        int slot = -1;
    };
    std::vector<Writing> m_writing;
};

}  // namespace quenbrix
