/*
 * Byte-at-a-time scans with no minimum size, so the SSE2 versions hand them inputs and remainders
 * under 16 bytes.
 */
#include "simd/byte_scan.h"

namespace quenbrix::plain {

namespace {

inline bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

std::size_t FindLineEnd(const char* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && !IsLineEnd(data[i])) {
        ++i;
    }
    return i;
}

std::size_t FindLastLineEnd(const char* data, std::size_t size) {
    std::size_t i = size;
    // Testing the byte before i makes the result a length: "ab\ncd" gives 3, the LF included.
    while (i > 0 && !IsLineEnd(data[i - 1])) {
        --i;
    }
    return i;
}

bool HasLowerAscii(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] >= 'a' && data[i] <= 'z') {
            return true;
        }
    }
    return false;
}

}  // namespace quenbrix::plain
