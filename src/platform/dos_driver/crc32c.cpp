/*
 * Computes a CRC a byte at a time, lowest bit first, from a 256-entry table built at compile time.
 */
#include "platform/dos_driver/volume_format.h"

namespace resident {

namespace {

struct CrcTable {
    uint32_t entry[256];
};

constexpr CrcTable makeTable() {
    CrcTable t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kCrcPolynomial : c >> 1;
        t.entry[i] = c;
    }
    return t;
}

constexpr CrcTable kTable = makeTable();

}  // namespace

uint32_t crc32c(uint32_t crc, const uint8_t* bytes, uint16_t count) {
    // The inversions on entry and exit cancel between calls, so passing one result as the next crc
    // continues the same checksum over split data.
    crc = ~crc;
    for (uint16_t i = 0; i < count; ++i) crc = kTable.entry[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace resident
