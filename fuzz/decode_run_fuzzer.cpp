// Fuzz target: a whole decode run over an arbitrary input file, in a sandbox held in memory
// (SandboxFileSystem: the POSIX semantics the engine relies on, no system call) seeded with files,
// links, a directory and a FIFO at names that members map to.
//
// Checked after every run: nothing was created outside the destination directory; everything created
// is a plain file under a name that does not start with "." or "-" and holds no control character; no
// entry that existed before changed or vanished unless the save question confirmed its name or the
// run was told to replace existing entries (and then never a directory or anything inside one), and the
// input never; the status list holds exactly the statistics block, and the notices come after it; the
// gauge stayed within its range and never went back (a stream's bytes read never went back); every
// message is one of the engine's own texts, and an injected fault is reported at most once; every
// notice is one of the run's own. The sandbox aborts before any write or removal outside the
// destination.
//
// Input, byte 0: bit 0 puts the input file inside the destination (decoded beside the input), bits 1-3
// choose an operation to fail (0-4: open for read, open for write, block read, block write, close) or
// the input's kind (5: a file, 6: a stream, 7: not there or a directory), bit 4 asks for long names,
// bits 5-6 say what to do with an existing output (1 rename, 2 replace, 3 skip, 0 ask); byte 1: which
// call of the operation fails (the stream's longest read, 7 to 65536 bytes in four steps; for 7, even:
// not there, odd: a directory); byte 2: the answers to the save questions, two bits per question (refuse,
// a new name, the proposed name, the name of another existing file); bytes 3-4 a padding length and byte
// 5 the padding byte, put in front of the rest, which is the input file (the padding takes a short input
// across the 32 KiB blocks of the line rules, so that inputs can stay small and runs quick).
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "faulty_file_system.h"
#include "fuzz_support.h"
#include "run/uu_decode.h"
#include "sandbox_file_system.h"
#include "statistics_block.h"
#include "tree_snapshot.h"

namespace quenbrix::fuzz {
namespace {

using test::FaultyFileSystem;
using test::FileOp;

constexpr const char* kRoot = "/sandbox/";
constexpr const char* kDest = "/sandbox/dest/";

// The sandbox before a run: the destination holds a file under a name most inputs reach (a member
// without a dot becomes NAME.uud), links inside and pointing outside, a directory, a FIFO and files
// named like an empty member name in both forms; "outside" holds what the links point at.
const test::TreeSnapshot& Pristine() {
    static const test::TreeSnapshot pristine = [] {
        SandboxFileSystem s(kRoot);
        for (const char* dir : {"dest", "input", "outside", "dest/dir.uud"}) {
            s.AddDirectory(dir);
        }
        s.AddFile("outside/target", "outside the destination");
        s.AddFile("dest/dir.uud/keep", "inside a directory of the destination");
        s.AddFile("dest/PICTURE.ZIP", "an existing picture");
        s.AddFile("dest/a.uud", "an existing a.uud");
        s.AddFile("dest/_.uud", "an existing _.uud");
        s.AddFile("dest/_", "an existing _");
        s.AddLink("dest/link.uud", "../outside/target");
        s.AddLink("dest/dangle.uud", "../outside/nothing");
        s.AddLink("dest/dirlink.uud", "dir.uud");
        s.AddFifo("dest/fifo.uud");
        return s.entries;
    }();
    return pristine;
}

// True for the destination itself or a name directly inside it. The destination itself and "." can
// reach the engine as names (a member name that cleans to nothing); unlink and open refuse both.
bool InsideDestination(const std::string& dest, const std::string& path) {
    if (path.compare(0, dest.size(), dest) != 0) {
        return false;
    }
    const std::string name = path.substr(dest.size());
    return name.find('/') == std::string::npos && name != "..";
}

// The sandbox, stopping the process before the engine writes or removes anything outside the
// destination.
class GuardedSandbox final : public FileSystem {
public:
    explicit GuardedSandbox(SandboxFileSystem& sandbox) : m_sandbox(sandbox) {}

    int OpenForWrite(const std::string& path) override {
        FUZZ_CHECK(InsideDestination(kDest, path), "write outside the destination: %s", path.c_str());
        return m_sandbox.OpenForWrite(path);
    }
    bool Remove(const std::string& path) override {
        FUZZ_CHECK(InsideDestination(kDest, path), "removal outside the destination: %s", path.c_str());
        return m_sandbox.Remove(path);
    }
    int OpenForRead(const std::string& path) override { return m_sandbox.OpenForRead(path); }
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
        return m_sandbox.ReadAt(fd, buffer, count, offset);
    }
    bool IsStream(int fd) override { return m_sandbox.IsStream(fd); }
    ssize_t Read(int fd, void* buffer, std::size_t count) override {
        return m_sandbox.Read(fd, buffer, count);
    }
    ssize_t Write(int fd, const void* buffer, std::size_t count) override {
        return m_sandbox.Write(fd, buffer, count);
    }
    bool Close(int fd) override { return m_sandbox.Close(fd); }
    std::int64_t Size(int fd) override { return m_sandbox.Size(fd); }
    EntryKind Lookup(const std::string& path, bool followLinks) override {
        return m_sandbox.Lookup(path, followLinks);
    }
    std::optional<FileId> Identify(const std::string& path, bool followLinks) override {
        return m_sandbox.Identify(path, followLinks);
    }

private:
    SandboxFileSystem& m_sandbox;
};

// Answers the save questions from a script and checks every other call the run makes.
class ScriptedView final : public DecodeView {
public:
    ScriptedView(std::string dest, std::uint8_t script, bool stream)
        : m_dest(std::move(dest)), m_script(script), m_stream(stream) {}

    std::vector<std::string> statusLines;
    std::vector<std::string> messages;
    std::vector<std::string> notices;
    std::set<std::string> confirmed;  // every name the save question was answered with
    bool restored = false;

    void AppendStatusLine(std::string_view line) override {
        FUZZ_CHECK(!restored, "status line after the run ended");
        statusLines.emplace_back(line);
    }
    void SetStatusText(std::string_view) override {}
    void SetGaugeMaximum(std::int64_t maximum) override {
        FUZZ_CHECK(!m_stream && m_maximum < 0 && maximum >= 0, "gauge maximum %lld set again or negative",
                   static_cast<long long>(maximum));
        m_maximum = maximum;
    }
    std::int64_t GaugeMaximum() const override { return std::max<std::int64_t>(0, m_maximum); }
    void SetGaugePosition(std::int64_t position) override {
        FUZZ_CHECK(position >= m_position && position <= m_maximum,
                   "gauge position %lld after %lld, maximum %lld", static_cast<long long>(position),
                   static_cast<long long>(m_position), static_cast<long long>(m_maximum));
        m_position = position;
    }
    void SetElapsedTime(std::int64_t nanos) override {
        FUZZ_CHECK(nanos >= 0, "elapsed time %lld", static_cast<long long>(nanos));
    }
    void SetRemainingTime(std::int64_t nanos) override {
        FUZZ_CHECK(nanos >= 0, "remaining time %lld", static_cast<long long>(nanos));
    }
    void SetBytesRead(std::int64_t bytes) override {
        FUZZ_CHECK(m_stream, "the progress of a file of known size shown as bytes read");
        FUZZ_CHECK(bytes >= m_bytesRead, "bytes read %lld after %lld", static_cast<long long>(bytes),
                   static_cast<long long>(m_bytesRead));
        m_bytesRead = bytes;
    }
    std::optional<std::string> AskSaveName(std::string_view filter, std::string_view proposal) override {
        FUZZ_CHECK(InsideDestination(m_dest, std::string(proposal)), "proposal outside the destination");
        FUZZ_CHECK(filter.substr(0, 4) == " | *" && filter.find("|All Files | *.*") != std::string::npos,
                   "filter %.*s", static_cast<int>(filter.size()), filter.data());
        const int choice = (m_script >> (2 * (m_questions % 4))) & 3;
        ++m_questions;
        std::string answer;
        switch (choice) {
            case 0:
                return std::nullopt;
            case 1:
                answer = m_dest + "answer" + std::to_string(m_questions);
                break;
            case 2:
                answer = proposal;
                break;
            default:
                answer = m_dest + "a.uud";
                break;
        }
        confirmed.insert(answer);
        return answer;
    }
    void ShowMessage(std::string_view text) override {
        FUZZ_CHECK(!restored, "message after the run ended");
        messages.emplace_back(text);
    }
    void ShowNotice(std::string_view text) override {
        FUZZ_CHECK(!restored, "notice after the run ended");
        notices.emplace_back(text);
    }
    void MemberWritten(std::string_view path, std::int64_t bytes) override {
        FUZZ_CHECK(InsideDestination(m_dest, std::string(path)) && bytes >= 0, "member written: %.*s",
                   static_cast<int>(path.size()), path.data());
    }
    void ProcessMessages() override {}
    void RestoreIfMinimised() override { restored = true; }

private:
    std::string m_dest;
    std::uint8_t m_script;
    int m_questions = 0;
    const bool m_stream;
    std::int64_t m_maximum = -1;
    std::int64_t m_position = 0;
    std::int64_t m_bytesRead = 0;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Which of the engine's messages an injected fault of `op` may cause: each names its file (the input,
// or a file in the destination) and the reason the faulty file system gives.
bool MessageOf(std::string_view message, int op, const std::string& input, const std::string& dest) {
    const auto aboutFile = [&](std::string_view text, std::string_view reason) {
        if (!StartsWith(message, text) || !EndsWith(message, ": " + std::string(reason) + ".")) {
            return false;
        }
        const std::string path(message.substr(text.size(), message.size() - text.size() - reason.size() - 3));
        return path == input || InsideDestination(dest, path);
    };
    switch (op) {
        case 0:
            return message == "Error Preparing " + input + " for Read. Permission denied.";
        case 1:
            return StartsWith(message, "Error Preparing " + dest) &&
                   EndsWith(message, " for Write. Permission denied.");
        case 2:
            return message == "Error Reading Block from File " + input + ": Input/output error.";
        case 3:
            return aboutFile("Error Writing Block to File ", "No space left on device");
        case 4:
            return aboutFile("Error Closing file. ", "Input/output error");
        default:
            return false;
    }
}

// A name that a listing shows, a terminal prints as text and no command takes for an option.
bool SafeName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.front() != '-' &&
           std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

void CheckTree(const test::TreeSnapshot& before, const test::TreeSnapshot& after, const ScriptedView& view,
               bool replacing, const std::string& inputRel) {
    const std::string root = kRoot;
    const test::TreeChanges changes = test::CompareTrees(before, after);
    // Replacing touches entries directly inside the destination, never a directory.
    auto replaceable = [&](const std::string& rel) {
        return replacing && InsideDestination(kDest, root + rel) && before.at(rel).type != 'd';
    };
    // The input is never replaced, whatever was confirmed.
    auto confirmedPath = [&](const std::string& rel) {
        return rel != inputRel && (view.confirmed.count(root + rel) > 0 || replaceable(rel));
    };
    for (const std::string& rel : changes.added) {
        FUZZ_CHECK(InsideDestination(kDest, root + rel) && rel != "dest/", "created outside: %s",
                   rel.c_str());
        FUZZ_CHECK(SafeName(rel.substr(rel.rfind('/') + 1)), "created a hidden or unprintable name: %s",
                   rel.c_str());
        FUZZ_CHECK(after.at(rel).type == 'f', "created %s of type %c", rel.c_str(), after.at(rel).type);
    }
    for (const std::string& rel : changes.changed) {
        FUZZ_CHECK(confirmedPath(rel), "changed without confirmation: %s", rel.c_str());
        FUZZ_CHECK(after.at(rel).type == 'f', "replaced %s by type %c", rel.c_str(), after.at(rel).type);
    }
    for (const std::string& rel : changes.removed) {
        FUZZ_CHECK(confirmedPath(rel), "removed without confirmation: %s", rel.c_str());
    }
}

// Every notice is one of the run's own: about the input, a member's end or data, a file kept or removed.
void CheckNotices(const ScriptedView& view, const std::string& input) {
    for (const std::string& notice : view.notices) {
        if (notice == "No member found in " + input + "." ||
            (StartsWith(notice, "Parts of " + input + " nested more than ") &&
             EndsWith(notice, " deep were read as text.")) ||
            (StartsWith(notice, "Member ") && (EndsWith(notice, " has no end line; it may be incomplete.") ||
                                               EndsWith(notice, " were passed over; it may be damaged.") ||
                                               EndsWith(notice, " failed its CRC check; it is damaged.") ||
                                               EndsWith(notice, " failed its size check; it is damaged.")))) {
            continue;
        }
        constexpr std::string_view kRemoved = " was removed: it is incomplete.";
        if (EndsWith(notice, kRemoved)) {
            // (A later member may have written the same name again.)
            FUZZ_CHECK(InsideDestination(kDest, notice.substr(0, notice.size() - kRemoved.size())),
                       "removed outside the destination: %s", notice.c_str());
            continue;
        }
        FUZZ_CHECK(StartsWith(notice, "Skipped: ") && EndsWith(notice, " and was kept") &&
                       (notice.find(" exists and was kept") != std::string::npos ||
                        notice.find(" is the input " + input + " and was kept") != std::string::npos),
                   "notice: %s", notice.c_str());
    }
}

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    using namespace quenbrix::fuzz;
    InputReader input(data, size);
    const std::uint8_t flags = input.Byte();
    const int faultCall = input.Byte();
    const std::uint8_t script = input.Byte();
    const std::size_t padLength = static_cast<std::size_t>(input.Byte()) << 8 | input.Byte();
    const char padByte = static_cast<char>(input.Byte());
    const std::string contents = std::string(padLength, padByte).append(input.Rest());
    const bool inDestination = (flags & 1) != 0;
    const int faultOp = (flags >> 1) & 7;
    DecodeOptions options;
    options.longNames = (flags & 0x10) != 0;
    const int existing = (flags >> 5) & 3;
    options.existing = existing == 1   ? ExistingOutput::Rename
                       : existing == 2 ? ExistingOutput::Replace
                       : existing == 3 ? ExistingOutput::Skip
                                       : ExistingOutput::Ask;

    // A fresh sandbox for every run is a copy of a map of some fifteen entries.
    SandboxFileSystem sandbox(kRoot);
    sandbox.entries = Pristine();
    const std::string inputRel = inDestination ? "dest/in.uue" : "input/in.uue";
    const std::string inputPath = kRoot + inputRel;
    const bool stream = faultOp == 6;
    const bool absent = faultOp == 7;
    if (stream) {
        constexpr std::size_t kChunks[] = {7, 509, 4099, 65536};
        sandbox.AddFifo(inputRel, contents);
        sandbox.maxChunk = kChunks[faultCall % 4];
    } else if (absent && faultCall % 2 == 1) {
        sandbox.AddDirectory(inputRel);
    } else if (!absent) {
        sandbox.AddFile(inputRel, contents);
    }
    const test::TreeSnapshot before = sandbox.entries;

    GuardedSandbox guarded(sandbox);
    FaultyFileSystem files(guarded);
    files.KeepLog(false);
    if (faultOp < static_cast<int>(FileOp::kCount)) {
        files.FailNth(static_cast<FileOp>(faultOp), faultCall);
    }
    ScriptedView view(kDest, script, stream);
    test::FakeClock clock;
    UUDecode(inputPath, inDestination ? std::nullopt : std::optional<std::string>(kDest),
             DecodeEnv{view, clock, files}, options);

    FUZZ_CHECK(view.statusLines == test::EmptyStatisticsLines(), "status list of %zu lines",
               view.statusLines.size());
    FUZZ_CHECK(view.restored, "the run did not end with its closing block");
    FUZZ_CHECK(files.OpenCount() == 0, "%zu files left open", files.OpenCount());
    int faultMessages = 0;
    for (const std::string& message : view.messages) {
        if (MessageOf(message, faultOp, inputPath, kDest) ||
            (absent && message == FileNotFoundMessage(inputPath))) {
            ++faultMessages;
            continue;
        }
        // Without a fault the only message is the one for a name that cannot be replaced (a
        // directory, an input), naming an entry the run was allowed to replace and the reason.
        constexpr std::string_view kNotDeleted =
            "Error: Output File already exists and could not be deleted. ";
        const std::size_t reason = message.rfind(": ");
        FUZZ_CHECK(StartsWith(message, kNotDeleted) && reason != std::string::npos &&
                       reason >= kNotDeleted.size() && message.back() == '.',
                   "message: %s", message.c_str());
        const std::string path = message.substr(kNotDeleted.size(), reason - kNotDeleted.size());
        FUZZ_CHECK(view.confirmed.count(path) > 0 ||
                       (options.existing == ExistingOutput::Replace && InsideDestination(kDest, path)),
                   "not deleted, never asked to: %s", message.c_str());
    }
    FUZZ_CHECK(faultMessages <= 1, "%d messages for one injected fault", faultMessages);
    FUZZ_CHECK(!absent || faultMessages == 1, "a missing input not reported");
    CheckTree(before, sandbox.entries, view, options.existing == ExistingOutput::Replace, inputRel);
    CheckNotices(view, inputPath);
    return 0;
}
