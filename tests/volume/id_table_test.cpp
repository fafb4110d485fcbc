// The history's tables by id: every id finds what was put under it, in order or not.
#include "volume/id_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Puts the same ids into the table and into a std::map, then compares the two. The map keeps the
// last value for an id, so in the last case 5 must give "value 3", not "value 1".
TEST(IdTable, EachIdFindsWhatWasLastPutUnderIt) {
    struct Case {
        const char* what;
        std::vector<uint32_t> ids;  // put in this order, each with its own value
    } cases[] = {
        {"in order from 0", {0, 1, 2, 3}},
        {"in order from 1", {1, 2, 3}},
        {"a few skipped", {1, 4, 9, 10}},
        {"far apart", {7, 4000000000u, 8, 100000}},
        {"one far ahead that the table then reaches", {0, 3, 2, 1, 4, 5}},
        {"out of order, one twice", {5, 3, 5, 0, 1, 2, 4, 6}},
    };
    for (const Case& c : cases) {
        volume::IdTable<std::string> table;
        std::map<uint32_t, std::string> model;
        int n = 0;
        for (uint32_t id : c.ids) {
            std::string value = "value " + std::to_string(++n);
            // put() hands back the value now stored.
            EXPECT_EQ(table.put(id, value), value) << c.what;
            model[id] = value;
        }
        // Also asks for ids that were not put, such as 2 and 3 in "a few skipped".
        for (uint32_t id = 0; id < 12; ++id) {
            auto it = model.find(id);
            const std::string* found = table.find(id);
            ASSERT_EQ(found != nullptr, it != model.end()) << c.what << ": id " << id;
            EXPECT_EQ(table.contains(id), it != model.end()) << c.what << ": id " << id;
            if (found) {
                EXPECT_EQ(*found, it->second) << c.what << ": id " << id;
            }
        }
        // Reaches the ids beyond 11, such as 100000, which the loop above does not.
        for (const auto& [id, value] : model) {
            ASSERT_TRUE(table.find(id)) << c.what << ": id " << id;
            EXPECT_EQ(*table.find(id), value) << c.what << ": id " << id;
        }
    }
}

}  // namespace
