// CRC-32C (Castagnoli), the checksum of every record in a volume image.
#pragma once

#include <cstdint>
#include <span>

namespace common {

// Extends `crc` (0 to start) over `bytes`.
uint32_t crc32c(uint32_t crc, std::span<const uint8_t> bytes);
// The table-driven form, used where the CPU has no CRC32 instruction.
uint32_t crc32cPortable(uint32_t crc, std::span<const uint8_t> bytes);

// A stored checksum is masked so that the checksum of bytes that themselves hold a
// checksum does not degenerate (a fixed rotation and offset).
constexpr uint32_t kCrcMaskDelta = 0xa282ead8u;
constexpr uint32_t maskCrc(uint32_t crc) {
    return ((crc >> 15) | (crc << 17)) + kCrcMaskDelta;
}
constexpr uint32_t unmaskCrc(uint32_t masked) {
    uint32_t rot = masked - kCrcMaskDelta;
    return (rot >> 17) | (rot << 15);
}

}  // namespace common
