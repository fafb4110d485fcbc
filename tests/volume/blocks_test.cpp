// The index's tables: every element stays where it was put, at its number, across the
// growing blocks and the fixed ones after them; a move hands every element over and
// leaves an empty table; every element made is destroyed once.
#include "volume/blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using volume::Blocks;

// Counts the elements alive, so that a lost or doubled destruction shows.
struct Counted {
    static inline int alive = 0;
    explicit Counted(size_t v) : value(v) { ++alive; }
    Counted(Counted&& other) noexcept : value(other.value) { ++alive; }
    ~Counted() { --alive; }
    size_t value;
};

TEST(Blocks, ElementsStayAtTheirNumberAndAddressAsTheTableGrows) {
    // Past 4 + 8 + ... + 4096 = 8188 the blocks are 4096 long: cross both kinds of edge.
    constexpr size_t kCount = 8188 + 3 * 4096 + 5;
    Blocks<size_t> table;
    std::vector<const size_t*> where;
    for (size_t i = 0; i < kCount; ++i) where.push_back(&table.emplace_back(i * 7));
    ASSERT_EQ(table.size(), kCount);
    for (size_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(table[i], i * 7) << i;
        ASSERT_EQ(&table[i], where[i]) << i;
    }
    table.back() = 1;
    EXPECT_EQ(table[kCount - 1], 1u);
}

TEST(Blocks, AMoveHandsEveryElementOverAndEachIsDestroyedOnce) {
    {
        Blocks<Counted> from;
        for (size_t i = 0; i < 100; ++i) from.emplace_back(i);
        const Counted* first = &from[0];

        Blocks<Counted> to(std::move(from));
        EXPECT_EQ(from.size(), 0u);
        ASSERT_EQ(to.size(), 100u);
        EXPECT_EQ(&to[0], first);
        EXPECT_EQ(to[99].value, 99u);
        EXPECT_EQ(Counted::alive, 100);

        // The emptied table is a table again; assigning over a full one destroys its own.
        from.emplace_back(size_t{5});
        from.push_back(Counted(6));
        to = std::move(from);
        ASSERT_EQ(to.size(), 2u);
        EXPECT_EQ(to[1].value, 6u);
        EXPECT_EQ(from.size(), 0u);
        EXPECT_EQ(Counted::alive, 2);

        // Strings own memory of their own: the sanitized build sees any that leaks.
        Blocks<std::string> names;
        for (int i = 0; i < 40; ++i)
            names.emplace_back(std::string(40, static_cast<char>('A' + i % 26)));
        Blocks<std::string> kept = std::move(names);
        EXPECT_EQ(kept[39], std::string(40, 'N'));
    }
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
