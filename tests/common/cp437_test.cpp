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

// Text of the user's locale, in UTF-8, as code page 437: each character the code page
// has, and the first it lacks or the first byte that is no UTF-8 told by its offset.
TEST(CodePageTest, Utf8TextInTheCodePage) {
    struct Case {
        std::string utf8;
        bool ok;
        std::string cp437;  // ok: the text; otherwise ""
        size_t at;
        char32_t missing;
    } cases[] = {
        {"GR\xc3\x9cNE", true, "GR\x9aNE", 0, 0},
        {"caf\xc3\xa9 \xe2\x95\x90", true, "caf\x82 \xcd", 0, 0},  // e-acute, a double line
        {"", true, "", 0, 0},
        {"EURO\xe2\x82\xac", false, "", 4, U'\x20AC'},
        {"A\tB", false, "", 1, U'\t'},                   // control codes are not text
        {"\xff", false, "", 0, 0},                       // no UTF-8 at all
        {"AB\xc3", false, "", 2, 0},                     // a character cut off
        {"\xc0\x81", false, "", 0, 0},                   // overlong
        {"\xed\xa0\x80", false, "", 0, 0},               // a surrogate
        {"\xf4\x90\x80\x80", false, "", 0, 0},           // past U+10FFFF
        {"\xe2\x82", false, "", 0, 0},                   // cut at the end
        {"\xc3\x9c\x80", false, "", 2, 0},               // a stray continuation byte
        {"\xf0\x9f\x98\x80", false, "", 0, U'\x1F600'},  // a four-byte character it lacks
    };
    for (const Case& c : cases) {
        common::Cp437Text r = common::utf8ToCp437(c.utf8);
        EXPECT_EQ(r.ok, c.ok) << c.utf8;
        EXPECT_EQ(r.ok ? r.text : "", c.cp437) << c.utf8;
        EXPECT_EQ(r.at, c.at) << c.utf8;
        EXPECT_EQ(r.missing, c.missing) << c.utf8;
    }
}

}  // namespace
