// Code page 437 as the adapter shows it, and back from the glyphs.
#include "common/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePageTest, GlyphsOfTheAdapter) {
    struct Case {
        uint8_t code;
        char32_t glyph;
    };
    for (Case c : {Case{0x00, U' '}, Case{0x01, U'\x263A'}, Case{0x41, U'A'}, Case{0x7F, U'\x2302'},
                   Case{0x82, U'\x00E9'}, Case{0xB0, U'\x2591'}, Case{0xBA, U'\x2551'},
                   Case{0xBB, U'\x2557'}, Case{0xBC, U'\x255D'}, Case{0xC8, U'\x255A'},
                   Case{0xC9, U'\x2554'}, Case{0xCD, U'\x2550'}, Case{0xDC, U'\x2584'},
                   Case{0xE1, U'\x00DF'}, Case{0xFF, U'\x00A0'}}) {
        EXPECT_EQ(common::cp437ToUnicode(c.code), c.glyph) << int(c.code);
    }
}

TEST(CodePageTest, EveryCodeAboveAsciiComesBackFromItsGlyph) {
    for (int code = 0x20; code < 0x100; ++code) {
        if (code == 0x7F) continue;  // typed, DEL is a key of its own
        EXPECT_EQ(common::unicodeToCp437(common::cp437ToUnicode(static_cast<uint8_t>(code))), code)
            << code;
    }
    EXPECT_EQ(common::unicodeToCp437(U'\x20AC'), -1);  // the euro sign has no code
}

}  // namespace
