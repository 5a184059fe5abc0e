// Fuzz target: split postings. Arbitrary bytes cut into up to four inputs (articles, mailboxes, anything)
// are looked through, their parts grouped and the runs planned. Every part lies inside its input with its
// body inside its article and a number no larger than its count; every input is in exactly one step; the
// articles the postings take and the pieces of the other runs of an input cover it without a gap or an
// overlap (nothing lost, nothing read twice); every run's input, assembled from its pieces, reads as the
// pieces one after the other; and the zeros made up for the gaps of yEnc postings (with `incomplete`)
// come to at most 16 times the bytes of the inputs.
//
// Input, byte 0: the number of inputs (1 to 4) and, in bit 2, `incomplete`; then a 16-bit length for each
// input but the last; then the data.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "postings/assembled_input.h"
#include "postings/part_index.h"
#include "postings/posting_plan.h"
#include "silent_view.h"

namespace quenbrix::fuzz {
namespace {

// Files held in memory by name; a descriptor is 100 plus the file's place.
class Files final : public FileSystem {
public:
    std::map<std::string, std::string> contents;

    int OpenForRead(const std::string& path) override {
        const auto found = contents.find(path);
        if (found == contents.end()) {
            errno = ENOENT;
            return -1;
        }
        return 100 + static_cast<int>(std::distance(contents.begin(), found));
    }
    int OpenForWrite(const std::string&) override {
        errno = EROFS;
        return -1;
    }
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
        const std::string* file = Of(fd);
        if (file == nullptr || offset < 0) {
            errno = EBADF;
            return -1;
        }
        const std::size_t at = std::min(file->size(), static_cast<std::size_t>(offset));
        const std::size_t got = std::min(count, file->size() - at);
        std::memcpy(buffer, file->data() + at, got);
        return static_cast<ssize_t>(got);
    }
    bool IsStream(int) override { return false; }
    ssize_t Read(int, void*, std::size_t) override {
        errno = ESPIPE;
        return -1;
    }
    ssize_t Write(int, const void*, std::size_t) override {
        errno = EBADF;
        return -1;
    }
    bool Close(int) override { return true; }
    std::int64_t Size(int fd) override {
        const std::string* file = Of(fd);
        return file == nullptr ? -1 : static_cast<std::int64_t>(file->size());
    }
    EntryKind Lookup(const std::string& path, bool) override {
        return contents.contains(path) ? EntryKind::Other : EntryKind::None;
    }
    bool Remove(const std::string&) override { return false; }
    std::optional<FileId> Identify(const std::string&, bool) override { return std::nullopt; }
    std::int64_t RegularFileSize(const std::string& path) override {
        const auto found = contents.find(path);
        return found == contents.end() ? -1 : static_cast<std::int64_t>(found->second.size());
    }

private:
    const std::string* Of(int fd) const {
        const int index = fd - 100;
        if (index < 0 || index >= static_cast<int>(contents.size())) {
            return nullptr;
        }
        return &std::next(contents.begin(), index)->second;
    }
};

// A view that counts messages and ignores everything else.
class QuietView final : public test::SilentView {
public:
    int messages = 0;
    void ShowMessage(std::string_view) override { ++messages; }
};

}  // namespace
}  // namespace quenbrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenbrix;
    using namespace quenbrix::fuzz;
    InputReader input(data, size);
    const std::uint8_t control = input.Byte();
    const std::size_t count = 1 + (control & 3);
    const bool incomplete = (control & 4) != 0;
    std::vector<std::size_t> lengths;
    for (std::size_t i = 1; i < count; ++i) {
        lengths.push_back(static_cast<std::size_t>(input.Byte()) << 8 | input.Byte());
    }
    Files files;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        paths.push_back("in" + std::to_string(i));
        files.contents[paths.back()] = std::string(i + 1 < count ? input.Take(lengths[i]) : input.Rest());
    }

    const std::vector<IndexedPart> parts = IndexInputs(files, paths);
    for (const IndexedPart& part : parts) {
        FUZZ_CHECK(part.input < count, "part of input %zu", part.input);
        const auto inputSize = static_cast<std::int64_t>(files.contents[paths[part.input]].size());
        FUZZ_CHECK(part.inputSize == inputSize, "input size %lld", static_cast<long long>(part.inputSize));
        FUZZ_CHECK(0 <= part.begin && part.begin <= part.bodyBegin && part.bodyBegin <= part.bodyEnd &&
                       part.bodyEnd <= part.end && part.end <= inputSize,
                   "article %lld-%lld-%lld-%lld in %lld", static_cast<long long>(part.begin),
                   static_cast<long long>(part.bodyBegin), static_cast<long long>(part.bodyEnd),
                   static_cast<long long>(part.end), static_cast<long long>(inputSize));
        FUZZ_CHECK(part.number >= 1 && (part.total == 0 || part.number <= part.total), "part %u of %u",
                   part.number, part.total);
    }

    const std::vector<Posting> postings = FindPostings(files, paths, parts, {.incomplete = incomplete});
    // What each input gives to runs: the articles the postings take, and the pieces of the others.
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> covered(count);
    for (const Posting& posting : postings) {
        FUZZ_CHECK(!posting.parts.empty() && posting.decoded <= posting.parts.size(), "posting of %zu parts",
                   posting.parts.size());
        std::vector<const IndexedPart*> taken = posting.parts;
        taken.insert(taken.end(), posting.sameCopies.begin(), posting.sameCopies.end());
        for (const LeftOutCopy& copy : posting.leftOut) {
            taken.push_back(copy.copy);
        }
        for (const IndexedPart* part : taken) {
            covered[part->input].emplace_back(part->begin, part->end);
        }
        FUZZ_CHECK(posting.Complete() == MissingPartsNotice(posting).empty(), "notice of a complete posting");
    }
    const std::vector<PlanStep> steps = PlanRuns(paths, postings);
    const bool fillsGaps = std::any_of(postings.begin(), postings.end(),
                                       [](const Posting& posting) { return posting.fillsGaps; });
    std::int64_t inputBytes = 0;
    for (const std::string& path : paths) {
        inputBytes += static_cast<std::int64_t>(files.contents[path].size());
    }
    std::int64_t zeros = 0;
    std::vector<int> steppedIn(count, 0);
    QuietView view;
    AssembledInputs assembled(files, view);
    for (const PlanStep& step : steps) {
        for (const std::size_t i : step.inputs) {
            ++steppedIn[i];
        }
        for (const PlannedRun& run : step.runs) {
            // Only a yEnc posting that fills its gaps has bytes made up, and never more than 16 times
            // what the inputs hold.
            const bool madeUp = fillsGaps && run.name.starts_with("posting ");
            std::string expected;
            for (const InputPiece& piece : run.pieces) {
                if (piece.path.empty()) {
                    FUZZ_CHECK(madeUp, "bytes made up for a posting that fills no gap");
                    zeros += piece.yencZeros;
                    FUZZ_CHECK(zeros <= 16 * inputBytes, "%lld zero bytes made up",
                               static_cast<long long>(zeros));
                    expected += piece.text;
                    for (std::int64_t left = piece.yencZeros; left > 0; left -= kZeroLineLength) {
                        expected +=
                            std::string(static_cast<std::size_t>(std::min(left, kZeroLineLength)), '*');
                        expected += '\n';
                    }
                    continue;
                }
                const std::string& file = files.contents[piece.path];
                FUZZ_CHECK(0 <= piece.begin && piece.begin <= piece.end &&
                               piece.end <= static_cast<std::int64_t>(file.size()),
                           "piece %lld-%lld", static_cast<long long>(piece.begin),
                           static_cast<long long>(piece.end));
                expected += file.substr(static_cast<std::size_t>(piece.begin),
                                        static_cast<std::size_t>(piece.end - piece.begin));
                if (run.name == piece.path) {
                    covered[static_cast<std::size_t>(std::stoul(piece.path.substr(2)))].emplace_back(
                        piece.begin, piece.end);
                }
            }
            if (run.pieces.empty()) {
                continue;
            }
            assembled.Assemble(run.name, run.pieces);
            const int fd = assembled.OpenForRead(run.name);
            FUZZ_CHECK(fd >= 0 && assembled.Size(fd) == static_cast<std::int64_t>(expected.size()),
                       "assembled size");
            std::string read(expected.size() + 1, '\0');
            const ssize_t got = assembled.ReadAt(fd, read.data(), read.size(), 0);
            FUZZ_CHECK(got == static_cast<ssize_t>(expected.size()) &&
                           read.compare(0, expected.size(), expected) == 0,
                       "assembled input reads %zd bytes of %zu", got, expected.size());
            assembled.Close(fd);
            assembled.Forget(run.name);
        }
    }
    FUZZ_CHECK(view.messages == 0, "a message from files that are all there");
    for (std::size_t i = 0; i < count; ++i) {
        FUZZ_CHECK(steppedIn[i] == 1, "input %zu in %d steps", i, steppedIn[i]);
        if (covered[i].empty()) {
            continue;  // decoded alone, as it stands
        }
        std::sort(covered[i].begin(), covered[i].end());
        std::int64_t at = 0;
        for (const auto& [begin, end] : covered[i]) {
            FUZZ_CHECK(begin == at, "input %zu: a gap or an overlap at %lld", i, static_cast<long long>(at));
            at = end;
        }
        FUZZ_CHECK(at == static_cast<std::int64_t>(files.contents[paths[i]].size()),
                   "input %zu: its end not covered", i);
    }
    return 0;
}
