// CRC-32 with the IEEE polynomial as zlib, PNG and yEnc use it (reflected 0xEDB88320, the register
// started at all ones and inverted at the end), so Crc32(0, data) is what zlib's crc32() and Python's
// zlib.crc32 give. Crc32 takes the carry-less multiply (PCLMULQDQ) path where the processor has it and
// slicing tables elsewhere; both give the same value for every input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quenbrix {

// The CRC of the bytes before, `crc` (0 for none), continued over data[0, size).
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The CRC of A followed by B from the CRC of A, the CRC of B and B's length in bytes, so that the parts
// of a file can be checked in any order and the file's CRC put together afterwards. Takes about 64
// multiplications in the field of the polynomial, whatever the length.
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);

namespace crc {

using Crc32Function = std::uint32_t (*)(std::uint32_t crc, const void* data, std::size_t size);

// Sixteen bytes a step through sixteen tables of 256 entries.
std::uint32_t Crc32Slicing(std::uint32_t crc, const void* data, std::size_t size);

// Whether this processor has PCLMULQDQ (x86 only; false elsewhere).
bool HasClmul();

// Four 16-byte lanes folded by carry-less multiplication; short inputs and the last bytes go through
// the tables. Call only when HasClmul() is true; on other architectures it is Crc32Slicing.
std::uint32_t Crc32Clmul(std::uint32_t crc, const void* data, std::size_t size);

// The function Crc32 uses on this processor.
Crc32Function BestCrc32();

}  // namespace crc

}  // namespace quenbrix
