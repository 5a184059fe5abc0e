// What the readers that take their input a block at a time (base64 and yEnc members, a mail's parts)
// share: when to give the run its progress step, and where the bytes of a member that is not written go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/file_buffer.h"

namespace quenbrix {

// One progress step per input position: a reader called again at the position where it stopped for a
// step reads on from there instead of stopping again.
class ProgressStops {
public:
    // Whether the run's progress step is due: the input's position (BufFilePos + BufPos) has passed
    // `until` and no step was given there yet.
    bool Due(const TFileBuffer& input, std::int64_t until) {
        const std::int64_t position = input.BufFilePos + input.BufPos;
        if (position <= until || position == m_steppedAt) {
            return false;
        }
        m_steppedAt = position;
        return true;
    }

private:
    std::int64_t m_steppedAt = -1;
};

// Room for `count` bytes: in `output`, or, for a member passed over (`output` null), in a scratch block
// that grows to the largest room asked for.
class OutputRoom {
public:
    char* In(TFileBuffer* output, std::size_t count) {
        if (output != nullptr) {
            return output->Room(count);
        }
        if (m_discard.size() < count) {
            m_discard.resize(count);
        }
        return m_discard.data();
    }

private:
    std::vector<char> m_discard;
};

}  // namespace quenbrix
