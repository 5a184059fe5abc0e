// Fuzz target: a whole decode run over an arbitrary input file, on the real file system, in a sandbox
// seeded with files, links, a directory and a FIFO at names that members map to.
//
// Checked after every run: nothing was created outside the destination directory; everything created
// is a plain file without special permission bits (mode 0666 minus the umask), under a name that does
// not start with "." or "-" and holds no control character; no entry that existed before changed or
// vanished unless the save question confirmed its name or the run was told to replace existing entries
// (and then never a directory or anything inside one), and the input never; the status list holds exactly
// the statistics block, and the notices come after it; the gauge stayed within its range and never went
// back; every message is one of the engine's own texts, and an injected fault is reported at most once. A
// file system guard aborts before any write or removal that would reach outside the destination, so a finding
// cannot damage the machine the fuzzer runs on.
//
// Input, byte 0: bit 0 puts the input file inside the destination (decoded beside the input), bits 1-3
// choose an operation to fail (0-4: open for read, open for write, block read, block write, close; more:
// none), bit 4 asks for long names, bits 5-6 say what to do with an existing output (1 rename, 2
// replace, 3 skip, 0 ask); byte 1: which call of it fails; byte 2: the answers to the save questions, two
// bits per question (refuse, a new name, the proposed name, the name of another existing file); the rest is
// the input file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "faulty_file_system.h"
#include "forwarding_file_system.h"
#include "fuzz_support.h"
#include "run/uu_decode.h"
#include "statistics_block.h"
#include "tree_snapshot.h"

namespace quenbrix::fuzz {
namespace {

using test::FaultyFileSystem;
using test::FileOp;

constexpr mode_t kUmask = 022;

struct Sandbox {
    std::string root;  // ends in "/"
    std::string dest;  // root + "dest/"
};

Sandbox& TheSandbox() {
    static Sandbox sandbox = [] {
        const char* shm = "/dev/shm";
        const char* tmp = std::getenv("TMPDIR");
        std::string base = ::access(shm, W_OK) == 0 ? shm : (tmp && *tmp ? tmp : "/tmp");
        std::string pattern = base + "/quenbrix-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a sandbox under %s", base.c_str());
        return Sandbox{pattern + "/", pattern + "/dest/"};
    }();
    return sandbox;
}

void Put(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(file.good(), "cannot write %s", path.c_str());
}

// A fresh sandbox: the destination holds a file under a name most inputs reach (a member without a dot
// becomes NAME.uud), links inside and pointing outside, a directory, a FIFO and files named like an
// empty member name in both forms; "outside" holds what the links point at.
void Reset(const Sandbox& s) {
    std::filesystem::remove_all(s.root + "dest");
    std::filesystem::remove_all(s.root + "input");
    std::filesystem::remove_all(s.root + "outside");
    for (const char* dir : {"dest", "input", "outside", "dest/dir.uud"}) {
        FUZZ_CHECK(::mkdir((s.root + dir).c_str(), 0755) == 0, "mkdir %s", dir);
    }
    Put(s.root + "outside/target", "outside the destination");
    Put(s.dest + "dir.uud/keep", "inside a directory of the destination");
    Put(s.dest + "PICTURE.ZIP", "an existing picture");
    Put(s.dest + "a.uud", "an existing a.uud");
    Put(s.dest + "_.uud", "an existing _.uud");
    Put(s.dest + "_", "an existing _");
    FUZZ_CHECK(::symlink("../outside/target", (s.dest + "link.uud").c_str()) == 0, "symlink");
    FUZZ_CHECK(::symlink("../outside/nothing", (s.dest + "dangle.uud").c_str()) == 0, "symlink");
    FUZZ_CHECK(::symlink("dir.uud", (s.dest + "dirlink.uud").c_str()) == 0, "symlink");
    FUZZ_CHECK(::mkfifo((s.dest + "fifo.uud").c_str(), 0644) == 0, "mkfifo");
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

// Stops the process before the engine writes or removes anything outside the destination.
class GuardedFileSystem final : public test::ForwardingFileSystem {
public:
    GuardedFileSystem(FileSystem& inner, std::string dest)
        : ForwardingFileSystem(inner), m_dest(std::move(dest)) {}

    int OpenForWrite(const std::string& path) override {
        FUZZ_CHECK(InsideDestination(m_dest, path), "write outside the destination: %s", path.c_str());
        return ForwardingFileSystem::OpenForWrite(path);
    }
    bool Remove(const std::string& path) override {
        FUZZ_CHECK(InsideDestination(m_dest, path), "removal outside the destination: %s", path.c_str());
        return ForwardingFileSystem::Remove(path);
    }

private:
    std::string m_dest;
};

// Answers the save questions from a script and checks every other call the run makes.
class ScriptedView final : public DecodeView {
public:
    ScriptedView(std::string dest, std::uint8_t script) : m_dest(std::move(dest)), m_script(script) {}

    std::vector<std::string> statusLines;
    std::vector<std::string> messages;
    std::set<std::string> confirmed;  // every name the save question was answered with
    bool restored = false;

    void AppendStatusLine(std::string_view line) override {
        FUZZ_CHECK(!restored, "status line after the run ended");
        statusLines.emplace_back(line);
    }
    void SetStatusText(std::string_view) override {}
    void SetGaugeMaximum(std::int64_t maximum) override {
        FUZZ_CHECK(m_maximum < 0 && maximum >= 0, "gauge maximum %lld set again or negative",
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
    void SetBytesRead(std::int64_t) override {
        FUZZ_CHECK(false, "the progress of a file of known size shown as bytes read");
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
    void ShowNotice(std::string_view) override { FUZZ_CHECK(!restored, "notice after the run ended"); }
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
    std::int64_t m_maximum = -1;
    std::int64_t m_position = 0;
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

void CheckTree(const Sandbox& s, const test::TreeSnapshot& before, const test::TreeSnapshot& after,
               const ScriptedView& view, bool replacing, const std::string& inputRel) {
    const test::TreeChanges changes = test::CompareTrees(before, after);
    // Replacing touches entries directly inside the destination, never a directory.
    auto replaceable = [&](const std::string& rel) {
        return replacing && InsideDestination(s.dest, s.root + rel) && before.at(rel).type != 'd';
    };
    // The input is never replaced, whatever was confirmed.
    auto confirmedPath = [&](const std::string& rel) {
        return rel != inputRel && (view.confirmed.count(s.root + rel) > 0 || replaceable(rel));
    };
    for (const std::string& rel : changes.added) {
        FUZZ_CHECK(InsideDestination(s.dest, s.root + rel) && rel != "dest/", "created outside: %s",
                   rel.c_str());
        FUZZ_CHECK(SafeName(rel.substr(rel.rfind('/') + 1)), "created a hidden or unprintable name: %s",
                   rel.c_str());
        const test::EntryState& state = after.at(rel);
        FUZZ_CHECK(state.type == 'f', "created %s of type %c", rel.c_str(), state.type);
        FUZZ_CHECK(state.mode == (0666 & ~kUmask), "created %s with mode %o", rel.c_str(),
                   static_cast<unsigned>(state.mode));
    }
    for (const std::string& rel : changes.changed) {
        FUZZ_CHECK(confirmedPath(rel), "changed without confirmation: %s", rel.c_str());
        const test::EntryState& state = after.at(rel);
        FUZZ_CHECK(state.type == 'f' && state.mode == (0666 & ~kUmask), "replaced %s by type %c mode %o",
                   rel.c_str(), state.type, static_cast<unsigned>(state.mode));
    }
    for (const std::string& rel : changes.removed) {
        FUZZ_CHECK(confirmedPath(rel), "removed without confirmation: %s", rel.c_str());
    }
}

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::umask(quenbrix::fuzz::kUmask);
    quenbrix::fuzz::TheSandbox();
    // Registered after the sandbox exists, so it runs before the sandbox's strings are destroyed.
    std::atexit([] { std::filesystem::remove_all(quenbrix::fuzz::TheSandbox().root); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    using namespace quenbrix::fuzz;
    InputReader input(data, size);
    const std::uint8_t flags = input.Byte();
    const int faultCall = input.Byte();
    const std::uint8_t script = input.Byte();
    const bool inDestination = (flags & 1) != 0;
    const int faultOp = (flags >> 1) & 7;
    DecodeOptions options;
    options.longNames = (flags & 0x10) != 0;
    const int existing = (flags >> 5) & 3;
    options.existing = existing == 1   ? ExistingOutput::Rename
                       : existing == 2 ? ExistingOutput::Replace
                       : existing == 3 ? ExistingOutput::Skip
                                       : ExistingOutput::Ask;

    // The sandbox is built once and then repaired after each run, which keeps a run to a few dozen
    // system calls: only what the run created is removed, and a full rebuild follows only when the run
    // replaced a seeded entry (after a confirmed save question).
    const Sandbox& s = TheSandbox();
    static test::TreeSnapshot pristine;
    if (pristine.empty()) {
        Reset(s);
        pristine = test::SnapshotTree(s.root);
    }
    const std::string inputRel = inDestination ? "dest/in.uue" : "input/in.uue";
    const std::string inputPath = s.root + inputRel;
    Put(inputPath, input.Rest());
    test::TreeSnapshot before = pristine;
    before[inputRel] = *test::StateOf(inputPath);

    FaultyFileSystem faulty;
    if (faultOp < static_cast<int>(FileOp::kCount)) {
        faulty.FailNth(static_cast<FileOp>(faultOp), faultCall);
    }
    GuardedFileSystem files(faulty, s.dest);
    ScriptedView view(s.dest, script);
    test::FakeClock clock;
    UUDecode(inputPath, inDestination ? std::nullopt : std::optional<std::string>(s.dest),
             DecodeEnv{view, clock, files}, options);

    FUZZ_CHECK(view.statusLines == test::EmptyStatisticsLines(), "status list of %zu lines",
               view.statusLines.size());
    FUZZ_CHECK(view.restored, "the run did not end with its closing block");
    int faultMessages = 0;
    for (const std::string& message : view.messages) {
        if (MessageOf(message, faultOp, inputPath, s.dest)) {
            ++faultMessages;
            continue;
        }
        // Without a fault the only message is the one for a name that cannot be replaced (a
        // directory), naming an entry the run was allowed to replace and the reason.
        constexpr std::string_view kNotDeleted =
            "Error: Output File already exists and could not be deleted. ";
        const std::size_t reason = message.rfind(": ");
        FUZZ_CHECK(StartsWith(message, kNotDeleted) && reason != std::string::npos &&
                       reason >= kNotDeleted.size() && message.back() == '.',
                   "message: %s", message.c_str());
        const std::string path = message.substr(kNotDeleted.size(), reason - kNotDeleted.size());
        FUZZ_CHECK(view.confirmed.count(path) > 0 ||
                       (options.existing == ExistingOutput::Replace && InsideDestination(s.dest, path)),
                   "not deleted, never asked to: %s", message.c_str());
    }
    FUZZ_CHECK(faultMessages <= 1, "%d messages for one injected fault", faultMessages);
    const test::TreeSnapshot after = test::SnapshotTree(s.root);
    CheckTree(s, before, after, view, options.existing == ExistingOutput::Replace, inputRel);

    const test::TreeChanges changes = test::CompareTrees(pristine, after);
    if (!changes.changed.empty() || !changes.removed.empty()) {
        Reset(s);
        pristine = test::SnapshotTree(s.root);
    } else {
        for (const std::string& rel : changes.added) {
            FUZZ_CHECK(::unlink((s.root + rel).c_str()) == 0, "cannot remove %s", rel.c_str());
        }
    }
    return 0;
}
