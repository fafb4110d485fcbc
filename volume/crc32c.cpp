/*
 * Computes CRC-32C, with the processor's own instruction where an x86-64 host has it and with
 * lookup tables elsewhere. Both loops take eight bytes at a time, then the rest singly, and work
 * on the inverted checksum; the two public functions do the inverting on the way in and out.
 */
#include "volume/crc32c.h"

#include <array>
#include <bit>
#include <cstring>

namespace volume {
namespace {

constexpr uint32_t kPolynomial = 0x82f63b78u;  // reflected Castagnoli

// Slicing-by-8 tables for hosts without the CRC32 instruction.
constexpr std::array<std::array<uint32_t, 256>, 8> makeTables() {
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        // Example: 128 shifts down to 1 in seven steps, and the eighth leaves kPolynomial itself
        // as its entry.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? kPolynomial : 0);
        tables[0][i] = crc;
    }
    // Table t carries a byte's effect over t further zero bytes. This needs table 0 complete, as
    // any of its entries may be looked up.
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t t = 1; t < 8; ++t)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xff];
    return tables;
}

constexpr auto kTables = makeTables();

uint32_t crcSoftware(uint32_t crc, const uint8_t* p, size_t n) {
    while (n >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            lo = __builtin_bswap32(lo);
            hi = __builtin_bswap32(hi);
        }
        // The running checksum only overlaps the first four bytes. The first byte has seven after
        // it, so it goes through table 7, and the last through table 0.
        lo ^= crc;
        crc = kTables[7][lo & 0xff] ^ kTables[6][(lo >> 8) & 0xff] ^ kTables[5][(lo >> 16) & 0xff] ^
              kTables[4][lo >> 24] ^ kTables[3][hi & 0xff] ^ kTables[2][(hi >> 8) & 0xff] ^
              kTables[1][(hi >> 16) & 0xff] ^ kTables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xff];
    return crc;
}

#if defined(__x86_64__)
// The attribute allows the instruction in this function alone, so call it only after
// hardwareAvailable() has said yes.
__attribute__((target("sse4.2"))) uint32_t crcHardware(uint32_t crc, const uint8_t* p, size_t n) {
    uint64_t c = crc;
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        c = __builtin_ia32_crc32di(c, word);
        p += 8;
        n -= 8;
    }
    uint32_t c32 = static_cast<uint32_t>(c);
    while (n--) c32 = __builtin_ia32_crc32qi(c32, *p++);
    return c32;
}

bool hardwareAvailable() {
    static const bool available = __builtin_cpu_supports("sse4.2");
    return available;
}
#endif

}  // namespace

uint32_t crc32c(uint32_t crc, std::span<const uint8_t> bytes) {
    // Undoes the inversion of an earlier result, so data can be summed in pieces: start with 0 and
    // pass each result to the next call.
    crc = ~crc;
#if defined(__x86_64__)
    if (hardwareAvailable()) return ~crcHardware(crc, bytes.data(), bytes.size());
#endif
    return ~crcSoftware(crc, bytes.data(), bytes.size());
}

uint32_t crc32cPortable(uint32_t crc, std::span<const uint8_t> bytes) {
    return ~crcSoftware(~crc, bytes.data(), bytes.size());
}

}  // namespace volume
