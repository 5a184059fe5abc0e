// The parts of split postings that a set of inputs holds, found by reading their headers before anything
// is decoded. An input is one article or message with its header, or a mailbox of messages (an input
// that begins with a "From " line, each message begun by such a line after an empty one); every article
// that says it is part N of a posting is one part:
// - its Subject counts it ("holiday.zip (2/5)" and the other forms of part_subject.h);
// - its body's `=ybegin` line has part= (and total=), with a `=ypart` line for its place in the file;
// - its Content-Type is message/partial with id=, number= (and total=, which at least the last part
//   gives).
// The first of these that an article has is its evidence, in the order message/partial, yEnc, Subject.
//
// Only regular files are looked at (FileSystem::RegularFileSize): a stream cannot be read twice. The
// index holds no article's data, only where each part lies in its input; looking through an input reads
// its header and the start of its body, up to its first `=ybegin` or line of UU data (of a mailbox,
// every line, to find its messages). An input that
// cannot be read is left out without a word: its run reports it as it does today.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/file_system.h"
#include "run/decode_view.h"

namespace quenbrix {

// What says that an article is a part, and so how its posting is found and put together.
enum class PartEvidence : std::uint8_t {
    Subject,  // the subject's counter: the posting's key is the subject without it
    Yenc,     // `=ybegin part=`: the key is the file's name and size
    Partial,  // MIME message/partial: the key is its id
};

struct IndexedPart {
    // The input's place in the list given to IndexInputs.
    std::size_t input = 0;
    // The whole article in its input, and its body: from behind the header's empty line to the end of
    // the article, or in a mailbox to the empty line that ends the message.
    std::int64_t begin = 0;
    std::int64_t bodyBegin = 0;
    std::int64_t bodyEnd = 0;
    std::int64_t end = 0;
    // The size of the whole input when it was looked through.
    std::int64_t inputSize = 0;
    PartEvidence evidence = PartEvidence::Subject;
    // The parts of one posting share their evidence and key.
    std::string key;
    // The posting's name as its parts give it: the subject's, the yEnc name, or the subject (else the
    // id) of a message/partial.
    std::string name;
    // The name on the first `begin` line of the body's start, if any: part 1's member.
    std::string memberName;
    // From 1; `total` is 0 when the part does not say.
    std::uint32_t number = 0;
    std::uint32_t total = 0;
    // yEnc: where the part's bytes go in the file, as its `=ybegin` and `=ypart` lines place them
    // (PlaceYencPart), when they do; the file's size=.
    bool yencPlaced = false;
    std::uint64_t yencOffset = 0;
    std::uint64_t yencLength = 0;
    std::uint64_t yencSize = 0;
    // yEnc: the part ends where the file does, so no part comes after it.
    bool endsFile = false;
};

// How far into a body its `=ybegin`, `=ypart` and `begin` lines are looked for.
inline constexpr std::int64_t kBodyLookAhead = 64 * 1024;

// Looks through `path` (input number `input`) and appends the parts it holds, in the order they stand;
// appends nothing for an input that is not a regular file or cannot be read. Shows nothing; with a view,
// lets it process pending messages before every block it reads (a window stays responsive). With
// `keptOpen`, the input's descriptor is not closed but handed over there (-1 when none was opened), so
// that the input's run can read it without opening it again; with `keptBytes` too, the whole input goes
// there when the look read all of it (a small file is read whole at once), else nothing. Returns the
// input's size when it was read at offsets without a failure (so it is no stream), -1 otherwise
// (nothing read, an empty file among them).
std::int64_t IndexInput(FileSystem& files, const std::string& path, std::size_t input,
                        std::vector<IndexedPart>& parts, DecodeView* view = nullptr, int* keptOpen = nullptr,
                        std::string* keptBytes = nullptr);

// Every input of `paths` in turn.
std::vector<IndexedPart> IndexInputs(FileSystem& files, const std::vector<std::string>& paths);

}  // namespace quenbrix
