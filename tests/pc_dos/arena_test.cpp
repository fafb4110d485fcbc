/*
 * Checks the allocator that hands out blocks of the PC's conventional memory. Each test boots a
 * machine with a chosen heap size and works on its arena through host pointers, which are turned
 * into linear addresses where placement matters. Sizes are rounded up to 16-byte paragraphs, the
 * first hole that fits is taken, and released neighbours merge.
 */
#include "pc/arena.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "support/test_machine.h"

namespace {

uint32_t linear(void* p) {
    return pc::memory().linearOfHost(p);
}

// Every call boots a new machine, so an arena obtained earlier must not be used after the next
// call.
pc::Arena& arenaOf(uint32_t heapBytes) {
    pc::MachineConfig config;
    config.heapBytes = heapBytes;
    return testing_support::bootTestMachine(config).arena();
}

TEST(Arena, FirstFitParagraphAlignedFromTheArenaStart) {
    pc::Arena& a = arenaOf(1024);
    void* x = a.allocate(1);
    void* y = a.allocate(17);
    void* z = a.allocate(0);
    ASSERT_TRUE(x && y && z);
    EXPECT_EQ(linear(x), uint32_t{pc::map::kArenaStart} * 16);
    // One byte takes a paragraph of 16, 17 bytes take 32, and a request for 0 still takes 16, as
    // the placement of w below shows.
    EXPECT_EQ(linear(y), linear(x) + 16);
    EXPECT_EQ(linear(z), linear(y) + 32);
    a.release(y);
    // 20 rounds up to 32, exactly the size of y's hole.
    void* fits = a.allocate(20);  // the hole y left
    EXPECT_EQ(fits, y);
    void* w = a.allocate(40);  // too big for any hole: after z
    EXPECT_EQ(linear(w), linear(z) + 16);
}

TEST(Arena, NeighboursMergeSoTheWholeArenaComesBack) {
    pc::Arena& a = arenaOf(4096);
    void* p[4];
    // Four times 1024 fills the 4096 bytes completely, which works only if blocks carry no
    // overhead inside the arena.
    for (auto& b : p) b = a.allocate(1024);
    EXPECT_EQ(a.allocate(1), nullptr);
    // Released in an order that needs merging on both sides.
    a.release(p[1]);
    // p[1] and p[3] are now separate holes; p[2] joins them from both sides, and p[0] then joins
    // at the front.
    a.release(p[3]);
    a.release(p[2]);
    a.release(p[0]);
    EXPECT_EQ(a.largestFree(), 4096u);
    EXPECT_NE(a.allocate(4096), nullptr);
}

TEST(Arena, NothingFitsMeansNullAndStrayReleasesAreIgnored) {
    pc::Arena& a = arenaOf(8000);
    EXPECT_EQ(a.allocate(8001), nullptr);
    void* all = a.allocate(8000);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(a.allocate(1), nullptr);
    int host = 0;
    a.release(&host);                         // not the PC's memory
    a.release(static_cast<char*>(all) + 16);  // not a block's start
    a.release(nullptr);
    EXPECT_EQ(a.allocate(1), nullptr);
    a.release(all);
    a.release(all);  // twice: ignored
    EXPECT_NE(a.allocate(8000), nullptr);
    // Rounding this size up to a paragraph in 32 bits would wrap to 0; the answer must still be
    // null.
    EXPECT_EQ(a.allocate(0xFFFFFFFF), nullptr);
}

TEST(Arena, NeverLargerThanConventionalMemory) {
    pc::Arena& a = arenaOf(0xFFFFFFFF);
    // Read before arenaOf(0) on the next line boots another machine.
    EXPECT_EQ(a.capacity(), uint32_t{pc::map::kArenaEnd - pc::map::kArenaStart} * 16);
    EXPECT_EQ(arenaOf(0).allocate(1), nullptr);
}

}  // namespace
