// Block moves between far addresses: a move at ascending addresses, as the PC's string
// instructions make it, also where the two ranges overlap or leave the address space.
#include "platform/far_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/memory.h"
#include "support/test_machine.h"

namespace {

// Checks platform::copyFar and platform::readFarBlock against the emulated PC's memory. The tests
// lay bytes down at linear addresses through pc::memory(), call the code under test with the same
// places given as far addresses, and compare what can be read afterwards. kEnd is the first linear
// address outside the space, so a range that starts just below it runs off the end.
constexpr uint32_t kEnd = pc::kAddressSpace;

// Writes `bytes` at `linear` (only what lies inside the space).
void put(uint32_t linear, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        pc::memory().write8(linear + static_cast<uint32_t>(i), bytes[i]);
}

std::vector<uint8_t> got(uint32_t linear, size_t length) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < length; ++i)
        out.push_back(pc::memory().read8(linear + static_cast<uint32_t>(i)));
    return out;
}

// A far address for a linear one (past FFFF:0000 only segment FFFFh reaches).
platform::FarAddress farAt(uint32_t linear) {
    // Below this limit the offset stays under 16, so 0x20001 becomes 2000:0001. From 0x100000 on,
    // linear >> 4 would no longer fit in 16 bits, so the offset grows instead.
    if (linear >= 0xFFFF0)
        return platform::makeFar(0xFFFF, static_cast<uint16_t>(linear - 0xFFFF0));
    return platform::makeFar(static_cast<uint16_t>(linear >> 4),
                             static_cast<uint16_t>(linear & 0xF));
}

// One row of the table. `bytes` may exceed the size of `before` when the source runs off the end,
// and `expected` may be longer than `bytes` to show a neighbouring byte as well.
struct MoveCase {
    const char* what;
    uint32_t source, destination;
    std::vector<uint8_t> before;  // at the source
    uint16_t bytes;
    uint32_t lookAt;  // where to read the result, `expected.size()` bytes
    std::vector<uint8_t> expected;
};

TEST(FarMemory, CopyFarMovesAtAscendingAddresses) {
    const std::vector<MoveCase> cases = {
        {.what = "apart",
         .source = 0x20000,
         .destination = 0x30000,
         .before = {1, 2, 3, 4},
         .bytes = 4,
         .lookAt = 0x30000,
         .expected = {1, 2, 3, 4}},
        {.what = "the destination one byte above the source repeats the first byte",
         .source = 0x20000,
         .destination = 0x20001,
         .before = {1, 2, 3, 4},
         .bytes = 4,
         .lookAt = 0x20000,
         .expected = {1, 1, 1, 1, 1}},
        {.what = "the destination one byte below the source shifts the bytes down",
         .source = 0x20001,
         .destination = 0x20000,
         .before = {1, 2, 3, 4},
         .bytes = 4,
         .lookAt = 0x20000,
         .expected = {1, 2, 3, 4, 4}},
        {.what = "a source that runs past the end reads open bus there",
         .source = kEnd - 2,
         .destination = 0x30000,
         .before = {7, 8},
         .bytes = 4,
         .lookAt = 0x30000,
         .expected = {7, 8, 0xFF, 0xFF}},
        {.what = "a destination that runs past the end keeps what fits",
         .source = 0x20000,
         .destination = kEnd - 2,
         .before = {5, 6, 7, 8},
         .bytes = 4,
         .lookAt = kEnd - 2,
         .expected = {5, 6}},
    };
    for (const MoveCase& c : cases) {
        // The rows reuse addresses such as 0x20000, so each one starts on a newly booted machine.
        testing_support::bootTestMachine();
        put(c.source, c.before);
        platform::copyFar(farAt(c.destination), farAt(c.source), c.bytes);
        EXPECT_EQ(got(c.lookAt, c.expected.size()), c.expected) << c.what;
    }
}

TEST(FarMemory, ReadFarBlockReadsOpenBusPastTheEnd) {
    testing_support::bootTestMachine();
    put(0x20000, {1, 2, 3});
    std::vector<uint8_t> into(3);
    platform::readFarBlock(into.data(), farAt(0x20000), 3);
    EXPECT_EQ(into, (std::vector<uint8_t>{1, 2, 3}));
    put(kEnd - 1, {9});
    // `into` still holds 1, 2, 3 here, so the two 0xFF bytes must come from the call itself.
    platform::readFarBlock(into.data(), farAt(kEnd - 1), 3);
    EXPECT_EQ(into, (std::vector<uint8_t>{9, 0xFF, 0xFF}));
}

}  // namespace
