// CRC-32C (Castagnoli, reflected polynomial 82F63B78h), table-driven, a byte a step: the
// one core every build shares. The host's fast forms are checked against it; the DOS
// executable's resident driver uses it as it is. Nothing here needs more than <cstdint>.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

constexpr uint32_t kCrcPolynomial = 0x82f63b78u;

struct CrcTable {
    uint32_t entry[256];
};

constexpr CrcTable makeCrcTable() {
    CrcTable t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kCrcPolynomial : c >> 1;
        t.entry[i] = c;
    }
    return t;
}

inline constexpr CrcTable kCrcTable = makeCrcTable();

// Extends `crc` (0 to start) over `count` bytes.
inline uint32_t crc32cBytes(uint32_t crc, const uint8_t* bytes, size_t count) {
    crc = ~crc;
    for (size_t i = 0; i < count; ++i) crc = kCrcTable.entry[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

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
