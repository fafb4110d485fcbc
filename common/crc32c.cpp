#include "common/crc32c.h"

#include <array>
#include <bit>
#include <cstring>

namespace common {
namespace {

// Slicing-by-8 tables for hosts without the CRC32 instruction.
constexpr std::array<std::array<uint32_t, 256>, 8> makeTables() {
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t i = 0; i < 256; ++i) tables[0][i] = kCrcTable.entry[i];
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
// The CRC32 instruction has a latency of three cycles but takes a new one every cycle, so
// three streams over neighbouring blocks run three times as fast; their checksums are
// then joined by shifting one past the zeros of the blocks that follow it (the shift is
// a linear operator on the 32 bits, applied by four table lookups).
constexpr size_t kLongBlock = 8192, kShortBlock = 256;

uint32_t gf2Times(const uint32_t* matrix, uint32_t vector) {
    uint32_t sum = 0;
    for (; vector; vector >>= 1, ++matrix)
        if (vector & 1) sum ^= *matrix;
    return sum;
}

void gf2Square(uint32_t* square, const uint32_t* matrix) {
    for (int n = 0; n < 32; ++n) square[n] = gf2Times(matrix, matrix[n]);
}

struct ShiftTables {
    uint32_t table[4][256];
    // The operator that appends `length` zero bytes to a checksum.
    explicit ShiftTables(size_t length) {
        uint32_t even[32], odd[32];
        odd[0] = kCrcPolynomial;
        for (int n = 1; n < 32; ++n) odd[n] = 1u << (n - 1);
        gf2Square(even, odd);  // two zero bits
        gf2Square(odd, even);  // four zero bits
        uint32_t* result = odd;
        for (;;) {
            gf2Square(even, odd);
            length >>= 1;
            if (length == 0) {
                result = even;
                break;
            }
            gf2Square(odd, even);
            length >>= 1;
            if (length == 0) {
                result = odd;
                break;
            }
        }
        for (uint32_t n = 0; n < 256; ++n)
            for (int byte = 0; byte < 4; ++byte) table[byte][n] = gf2Times(result, n << (8 * byte));
    }
    uint32_t shift(uint32_t crc) const {
        return table[0][crc & 0xff] ^ table[1][(crc >> 8) & 0xff] ^ table[2][(crc >> 16) & 0xff] ^
               table[3][crc >> 24];
    }
};

__attribute__((target("sse4.2"))) uint64_t crcWord(uint64_t crc, const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return __builtin_ia32_crc32di(crc, word);
}

template <size_t kBlock>
__attribute__((target("sse4.2"))) uint64_t crcThreeWay(uint64_t crc0, const uint8_t*& p, size_t& n,
                                                       const ShiftTables& shift) {
    while (n >= 3 * kBlock) {
        uint64_t crc1 = 0, crc2 = 0;
        for (const uint8_t* end = p + kBlock; p < end; p += 8) {
            crc0 = crcWord(crc0, p);
            crc1 = crcWord(crc1, p + kBlock);
            crc2 = crcWord(crc2, p + 2 * kBlock);
        }
        crc0 = shift.shift(static_cast<uint32_t>(crc0)) ^ crc1;
        crc0 = shift.shift(static_cast<uint32_t>(crc0)) ^ crc2;
        p += 2 * kBlock;
        n -= 3 * kBlock;
    }
    return crc0;
}

__attribute__((target("sse4.2"))) uint32_t crcHardware(uint32_t crc, const uint8_t* p, size_t n) {
    uint64_t c = crc;
    // Headers and most index records are a few dozen bytes: they need no tables.
    if (n >= 3 * kShortBlock) {
        static const ShiftTables longShift(kLongBlock), shortShift(kShortBlock);
        c = crcThreeWay<kLongBlock>(c, p, n, longShift);
        c = crcThreeWay<kShortBlock>(c, p, n, shortShift);
    }
    while (n >= 8) {
        c = crcWord(c, p);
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
    crc = ~crc;
#if defined(__x86_64__)
    if (hardwareAvailable()) return ~crcHardware(crc, bytes.data(), bytes.size());
#endif
    return ~crcSoftware(crc, bytes.data(), bytes.size());
}

uint32_t crc32cPortable(uint32_t crc, std::span<const uint8_t> bytes) {
    return ~crcSoftware(~crc, bytes.data(), bytes.size());
}

}  // namespace common
