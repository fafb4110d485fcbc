/*
 * Checks how a text-mode screen is turned into what a terminal can show: colours from attribute
 * bytes, the first row visible in a short window, substitute glyphs, and the text inside
 * double-line frames. The tests are tables of cases run through one function apiece, with no
 * terminal or booted machine needed. The frame cases draw on an in-memory screen of character and
 * attribute byte pairs, which is then passed whole to the function that reads it.
 */
#include "pc/terminal/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pc::terminal;

// The low three bits of each nibble are a colour with blue as bit 0 and red as bit 2, while
// terminals number red 1 and blue 4, so the outer bits swap. In 0x1E the foreground 6 (110)
// becomes 3 (011) with bit 3 giving bright, and the background 1 becomes 4. Bit 7 means blink, as
// in 0x82. Only 0x07 in this table is plain; 0x0F differs by brightness alone.
TEST(CellStyleTest, AttributesBecomeTerminalColours) {
    struct Case {
        uint8_t attribute;
        int foreground, background;
        bool bright, blink, plain;
    };
    for (Case c : {Case{0x07, 7, 0, false, false, true}, Case{0x70, 0, 7, false, false, false},
                   Case{0x1E, 3, 4, true, false, false}, Case{0x4F, 7, 1, true, false, false},
                   Case{0x82, 2, 0, false, true, false}, Case{0x0F, 7, 0, true, false, false}}) {
        CellStyle s = styleOf(c.attribute);
        // The attribute is cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(s.foreground, c.foreground) << int(c.attribute);
        EXPECT_EQ(s.background, c.background) << int(c.attribute);
        EXPECT_EQ(s.bright, c.bright) << int(c.attribute);
        EXPECT_EQ(s.blink, c.blink) << int(c.attribute);
        EXPECT_EQ(s.plain, c.plain) << int(c.attribute);
    }
}

// When following, the view moves just far enough to hold the cursor: 24 rows with the cursor on 24
// give 24 - 24 + 1 = 1. It stops at the last full window, so 10 rows with the cursor on 40 give 25
// - 10 = 15, not 31. A terminal height of 0 gives 0.
TEST(ViewTest, ShortTerminalsShowTheTopUnlessTextIsPrinted) {
    struct Case {
        int terminalRows, screenRows, cursorRow;
        bool follow;
        int top;
    };
    for (Case c :
         {Case{25, 25, 24, true, 0}, Case{50, 25, 24, true, 0},  // tall enough: all
          Case{24, 25, 2, true, 0}, Case{24, 25, 23, true, 0}, Case{24, 25, 24, true, 1},
          Case{24, 25, 24, false, 0},                              // menus stay at the top
          Case{10, 25, 24, true, 15}, Case{10, 25, 40, true, 15},  // never past row 24
          Case{0, 25, 24, true, 0},
          // A 50-row screen: its lower half is reached too.
          Case{50, 50, 49, true, 0}, Case{25, 50, 49, true, 25}, Case{25, 50, 30, false, 0}}) {
        EXPECT_EQ(viewTop(c.terminalRows, c.screenRows, c.cursorRow, c.follow), c.top)
            << c.terminalRows << " rows, cursor on " << c.cursorRow;
    }
}

// With lineDrawing set, the letter is a code in the terminal's line-drawing character set, where
// 'l' shows as a top left corner; otherwise it is printed as itself.
TEST(FallbackGlyphTest, LinesAndBlocksWithoutUnicode) {
    struct Case {
        uint8_t code;
        char ascii;
        bool lineDrawing;
    };
    for (Case c : {Case{'A', 'A', false}, Case{0x00, ' ', false}, Case{0xC9, 'l', true},
                   Case{0xBB, 'k', true}, Case{0xC8, 'm', true}, Case{0xBC, 'j', true},
                   Case{0xCD, 'q', true}, Case{0xBA, 'x', true}, Case{0xDC, '0', true},
                   Case{0x82, '?', false}}) {
        FallbackGlyph g = fallbackGlyph(c.code);
        EXPECT_EQ(g.ascii, c.ascii) << int(c.code);
        EXPECT_EQ(g.lineDrawing, c.lineDrawing) << int(c.code);
    }
}

// A text screen of 25 rows to draw double-line frames and texts on.
class TextScreen {
  public:
    TextScreen() : cells_(2 * 80 * 25, 0) {
        for (size_t i = 0; i < cells_.size(); i += 2) cells_[i] = ' ', cells_[i + 1] = 0x07;
    }
    // The inside is not cleared, and a later box overwrites edges it crosses, so the order of
    // calls in a chain decides what remains.
    TextScreen& box(int top, int left, int bottom, int right) {
        for (int c = left + 1; c < right; ++c) put(top, c, 0xCD), put(bottom, c, 0xCD);
        for (int r = top + 1; r < bottom; ++r) put(r, left, 0xBA), put(r, right, 0xBA);
        put(top, left, 0xC9), put(top, right, 0xBB);
        put(bottom, left, 0xC8), put(bottom, right, 0xBC);
        return *this;
    }
    TextScreen& text(int row, int column, const std::string& s) {
        for (char c : s) put(row, column++, static_cast<uint8_t>(c));
        return *this;
    }
    // Changes the character byte only; the attribute is the odd byte after it. Row 1, column 12 is
    // cell 92, so byte 184. Positions are not checked against the screen's size.
    TextScreen& put(int row, int column, uint8_t code) {
        cells_[2 * (row * 80 + column)] = code;
        return *this;
    }
    TextScreen& attribute(int row, int column, uint8_t attribute) {
        cells_[2 * (row * 80 + column) + 1] = attribute;
        return *this;
    }
    const std::vector<uint8_t>& cells() const { return cells_; }

  private:
    std::vector<uint8_t> cells_;
};

// Expected lines have no surrounding blanks, and blank rows inside a frame yield no line. In the
// pop-up case the second frame's top edge lies on row 3, in the first one's bottom edge, yet both
// count as whole.
TEST(FramedTextTest, TheTextOfEveryWholeFrameFromTheTopLeft) {
    struct Case {
        const char* name;
        TextScreen screen;
        std::vector<std::string> lines;
    } cases[] = {
        {.name = "message box",
         .screen = TextScreen()
                       .box(0, 0, 3, 79)
                       .text(1, 12, "Drive E: is not ready.")
                       .text(2, 1, "Press any key to continue..."),
         .lines = {"Drive E: is not ready.", "Press any key to continue..."}},
        {.name = "pop-up hanging below the frame, over the text beneath",
         .screen = TextScreen()
                       .text(9, 16, "title panel, no frame")
                       .box(0, 0, 3, 79)
                       .text(2, 30, "Copy the bytes")
                       .box(3, 6, 6, 19)
                       .text(4, 7, "/NOSHR")
                       .text(5, 7, "/DATE"),
         .lines = {"Copy the bytes", "/NOSHR", "/DATE"}},
        {.name = "code page characters kept as they are",
         .screen = TextScreen().box(10, 20, 12, 40).put(11, 25, 0x81).put(11, 26, 'b'),
         .lines = {"\x81"
                   "b"}},
        {.name = "a frame cut off at its bottom",
         .screen = TextScreen().box(0, 0, 3, 79).put(3, 79, 0xCD).text(1, 5, "x"),
         .lines = {}},
        {.name = "no frame at all", .screen = TextScreen().text(0, 0, "C:\\>"), .lines = {}},
        {.name = "zero characters are blank, like spaces",
         .screen = TextScreen().box(0, 0, 2, 10).put(1, 1, 0).put(1, 2, 'y').put(1, 3, 0),
         .lines = {"y"}},
        {.name = "a corner's code in an attribute byte is no corner",
         .screen = TextScreen()
                       .attribute(0, 3, 0xC9)
                       .attribute(0, 4, 0xCD)
                       .attribute(0, 5, 0xBB)
                       .box(0, 7, 2, 12)
                       .text(1, 8, "z"),
         .lines = {"z"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(framedText(c.screen.cells()), c.lines) << c.name;
    }
}

}  // namespace
