// Sizes and waits as a machine file and voltool's command line take them.
#include "common/sizes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Runs tables of texts through the size and seconds parsers, checking both the returned flag and
// the number stored. An empty optional marks a text that must be refused. Both loops preset the
// output to 7, a value no accepted case yields, so a refused text must also leave the caller's
// variable as it was.
TEST(Sizes, SizesCountBytesOrKMG) {
    struct Case {
        const char* text;
        std::optional<uint64_t> bytes;  // nullopt: refused
    };
    // The suffix is taken in either case, and the 64-bit operands keep products such as 5 << 30
    // from overflowing int.
    const Case cases[] = {
        {"0", 0},
        {"512", 512},
        {"512K", 512 * 1024},
        {"650m", uint64_t{650} << 20},
        {"5G", uint64_t{5} << 30},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},  // one past
        {"17179869184G", std::nullopt},          // 2^34 G overflows
        {"", std::nullopt},
        {"K", std::nullopt},
        {"-1", std::nullopt},
        {"1.5G", std::nullopt},
        {"1T", std::nullopt},
    };
    for (const Case& c : cases) {
        uint64_t bytes = 7;
        EXPECT_EQ(common::parseSize(c.text, bytes), c.bytes.has_value()) << c.text;
        // For "1T" value_or gives 7, the preset, so a parser that stored 1 before refusing the
        // suffix would fail.
        EXPECT_EQ(bytes, c.bytes.value_or(7)) << c.text;
    }
}

TEST(Sizes, SecondsAreKeptToTheMillisecond) {
    struct Case {
        const char* text;
        std::optional<uint32_t> ms;
    };
    // The hour itself is allowed and one millisecond more is not; a point needs digits on both
    // sides.
    const Case cases[] = {
        {"0", 0},
        {"5", 5000},
        {"0.5", 500},
        {"0.125", 125},
        {"0.001", 1},
        {"3600", 3600000},
        {"3600.000", 3600000},
        {"3600.001", std::nullopt},  // more than an hour
        {"99999", std::nullopt},
        {"0.0001", std::nullopt},  // finer than a millisecond
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 5", std::nullopt},
        {"1e2", std::nullopt},
        {"inf", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const Case& c : cases) {
        uint32_t ms = 7;
        EXPECT_EQ(common::parseSeconds(c.text, ms), c.ms.has_value()) << c.text;
        EXPECT_EQ(ms, c.ms.value_or(7)) << c.text;
    }
}

}  // namespace
