// The two loops that every caller of POSIX read and write needs: a call that a signal interrupted is
// made again, and a write that stored only part of its bytes goes on with the rest. Shared by the
// engine's file system and the settings file.
#pragma once

#include <cerrno>
#include <cstddef>

namespace quenbrix {

// Makes `call` (a system call that returns a negative value with errno set when it fails) again for as
// long as it fails with EINTR; returns its first other result.
template <typename Call>
auto RetryOnInterrupt(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

// Hands `size` bytes from `data` to `writeSome(bytes, count)`, which writes up to `count` bytes and
// returns how many it wrote or -1, until all are written. False as soon as a call fails or writes
// nothing, with the bytes before it written.
template <typename WriteSome>
bool WriteAllWith(WriteSome writeSome, const char* data, std::size_t size) {
    while (size > 0) {
        const auto put = writeSome(data, size);
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace quenbrix
