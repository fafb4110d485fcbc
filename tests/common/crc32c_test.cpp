// CRC-32C of known texts, the fast form against the table-driven one, and the mask.
#include "common/crc32c.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks three CRC-32C functions against fixed checksums and then against each other on random
// data, so an error common to all three would show only in the fixed values. Their first argument
// is the checksum so far, 0 at the start. The last test needs no known masked value, only how
// masking and unmasking undo each other.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(Crc32c, KnownValues) {
    std::vector<uint8_t> zeros(32, 0), ones(32, 0xff), up(32), down(32);
    std::iota(up.begin(), up.end(), 0);
    for (int i = 0; i < 32; ++i) down[i] = static_cast<uint8_t>(31 - i);
    struct Case {
        std::vector<uint8_t> data;
        uint32_t crc;
    } cases[] = {
        {bytesOf("123456789"), 0xe3069283u},
        {zeros, 0x8a9136aau},
        {ones, 0x62a8ab43u},
        {up, 0x46dd794eu},
        {down, 0x113fdb5cu},
        {{}, 0u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::crc32c(0, c.data), c.crc);
        EXPECT_EQ(common::crc32cPortable(0, c.data), c.crc);
        EXPECT_EQ(common::crc32cBytes(0, c.data.data(), c.data.size()), c.crc);
    }
}

TEST(Crc32c, ExtendsAndAgreesWithPortableFormOnEveryLengthAndAlignment) {
    std::mt19937 random(7);
    std::vector<uint8_t> data(120'000);
    for (auto& b : data) b = static_cast<uint8_t>(random());
    // Short lengths, and lengths around the sizes where the fast form changes its method.
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; n += 7) lengths.push_back(n);
    // Each edge is tried from 9 bytes below to 9 above, for example 759 to 777 around 768.
    for (size_t edge : {768, 3 * 8192, 2 * 3 * 8192 + 3 * 256})
        for (size_t n = edge - 9; n <= edge + 9; ++n) lengths.push_back(n);
    lengths.push_back(100'003);
    for (size_t start = 0; start < 9; ++start)
        for (size_t n : lengths) {
            // The furthest read ends at 8 + 100003 = 100011, inside the 120000 bytes; a longer
            // length or later start must keep within them.
            std::span<const uint8_t> part(data.data() + start, n);
            uint32_t whole = common::crc32c(0, part);
            EXPECT_EQ(whole, common::crc32cPortable(0, part));
            EXPECT_EQ(whole, common::crc32cBytes(0, part.data(), part.size()));
            // Feeding the first half's checksum in as the start for the rest must give the
            // checksum of the whole; for lengths 0 and 1 the first half is empty.
            EXPECT_EQ(common::crc32c(common::crc32c(0, part.first(n / 2)), part.subspan(n / 2)),
                      whole);
        }
}

TEST(Crc32c, MaskIsNotIdentityAndRoundTrips) {
    uint32_t crc = common::crc32c(0, bytesOf("foo"));
    EXPECT_NE(common::maskCrc(crc), crc);
    // A mask that merely XORs a constant would pass the check above but fail here, since applying
    // it twice gives the value back.
    EXPECT_NE(common::maskCrc(common::maskCrc(crc)), crc);
    EXPECT_EQ(common::unmaskCrc(common::maskCrc(crc)), crc);
    EXPECT_EQ(common::unmaskCrc(common::unmaskCrc(common::maskCrc(common::maskCrc(crc)))), crc);
}

}  // namespace
