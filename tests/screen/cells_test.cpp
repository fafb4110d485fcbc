/*
 * Checks cell writes, frame drawing, screen clearing, and the cursor and keyboard calls. The
 * drawing tests call a routine, then compare the characters or the attributes, laid out as a text
 * picture, with a picture built by screenOf. The table-driven classes add a parameter to the
 * ScreenTest fixture, so they share its helpers with the plain tests. A test that needs another
 * display or BIOS boots again with its own configuration before it draws or asks for anything.
 */
#include "screen/cells.h"

#include <gtest/gtest.h>

#include "screen/cursor.h"
#include "screen/keys.h"
#include "screen/transfer.h"
#include "screen_fixture.h"

namespace {

using screen_testing::screenOf;
using screen_testing::ScreenTest;

// A positive count takes that many bytes from the source; a negative one repeats its character, so
// -3 with "=" gives "===". Cells are numbered along rows of 80.
struct WriteCase {
    const char* name;
    const char* source;
    int16_t count;
    int cell;
    const char* row0;
    const char* row1;
};

class WriteCellsTest : public ScreenTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteCellsTest, WritesExactlyWhatTheCountSays) {
    const WriteCase& c = GetParam();
    writeCells(c.source, c.count, 0x70, c.cell);
    std::string expected = screenOf({c.row0, c.row1});
    // A zero byte shows as a blank; what was written carries the attribute even then.
    EXPECT_EQ(screen(), expected);
}

// The count ends the text, not a zero byte. Three characters from cell 78 fill cells 78, 79 and
// 80, and cell 80 is row 1, column 0.
INSTANTIATE_TEST_SUITE_P(
    Counts, WriteCellsTest,
    testing::Values(
        WriteCase{"text", "ABC", 3, 2, "  ABC", ""},
        WriteCase{"pastAZeroByte", "AB\0CD", 5, 0, "AB CD", ""},
        WriteCase{"countZeroWritesNothing", "X", 0, 0, "", ""},
        WriteCase{"minusOneWritesOnce", "X", -1, 4, "    X", ""},
        WriteCase{"repeated", "=", -3, 1, " ===", ""},
        WriteCase{
            "runsOnIntoTheNextRow", "XYZ", 3, 78,
            "                                                                              XY",
            "Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, WriteCellsSetsTheAttributeOfEveryCellItWrites) {
    // Cell 80 starts row 1. The zero byte gets the attribute like its neighbours, hence five marks
    // and not four.
    writeCells("AB\0CD", 5, kHighlightAttribute, 80);
    writeCells(" ", -2, 0x1F, 160);
    EXPECT_EQ(attributes(), screenOf({"", "#####", "??"}));
}

TEST_F(ScreenTest, DrawBoxDrawsTheFrameAndLeavesTheInside) {
    writeCells("inside", 6, kNormalAttribute, cellAt(2, 12));
    // Both corners are inclusive: rows 1 to 4 and columns 10 to 25, so the frame is 16 wide with
    // 14 columns inside.
    drawBox(1, 10, 4, 25, kHighlightAttribute);
    EXPECT_EQ(screen(), screenOf({"", "          ╔══════════════╗", "          ║ inside       ║",
                                  "          ║              ║", "          ╚══════════════╝"}));
    EXPECT_EQ(attributes(),
              screenOf({"", "..........################", "..........#..............#",
                        "..........#..............#", "..........################"}));
}

struct ClearCase {
    const char* name;
    bool enhanced;
    uint8_t textRows;
    // Expected both as the number of rows blanked and as the result of bufferRows.
    int blankRows;
};

class ClearScreenTest : public ScreenTest, public testing::WithParamInterface<ClearCase> {};

TEST_P(ClearScreenTest, BlanksTheDisplaysRowsWithinTheBuffer) {
    const ClearCase& c = GetParam();
    pc::MachineConfig config;
    config.enhancedBios = c.enhanced;
    config.textRows = c.textRows;
    boot(config);
    // The high byte is the attribute, the low byte the character; a cell left alone thus differs
    // from a cleared 0720h in both.
    for (int i = 0; i < kScreenCells; ++i) ScreenBuffer[i] = 0x1F58;  // 'X' on blue
    clearScreen();
    for (int row = 0; row < kScreenRows; ++row) {
        uint16_t expected = row < c.blankRows ? 0x0720 : 0x1F58;
        EXPECT_EQ(ScreenBuffer[cellAt(row, 0)], expected) << "row " << row;
        EXPECT_EQ(ScreenBuffer[cellAt(row, 79)], expected) << "row " << row;
    }
    EXPECT_EQ(bufferRows(), c.blankRows);
}

// Without the enhanced BIOS 24 rows are blanked, so the row with index 24 keeps its 1F58h.
INSTANTIATE_TEST_SUITE_P(Rows, ClearScreenTest,
                         testing::Values(ClearCase{"twentyFive", true, 25, 25},
                                         ClearCase{"noEnhancedBiosKeepsRow24", false, 25, 24},
                                         ClearCase{"fiftyRowsStopAtTheBuffer", true, 50, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, CursorThroughTheBios) {
    // The row is in the high byte and the column in the low byte: row 2, column 3.
    setCursor(0x0203, kColourCursorShape);
    CursorState c = getCursor();
    EXPECT_EQ(c.position, 0x0203);
    EXPECT_EQ(c.shape, 0x0607);
    hideCursor();
    c = getCursor();
    EXPECT_EQ(c.position, 0x0203);  // hiding keeps the position
    EXPECT_EQ(c.shape, kHiddenCursorShape);
    // Still the visible shape while the cursor is hidden, so it is not simply the current shape
    // read back.
    EXPECT_EQ(visibleCursorShape(), kColourCursorShape);
}

TEST_F(ScreenTest, MonochromeCursorShape) {
    pc::MachineConfig config;
    config.videoMode = 7;
    boot(config);
    EXPECT_EQ(visibleCursorShape(), kMonoCursorShape);
    EXPECT_EQ(getCursor().shape, kMonoCursorShape);
}

TEST_F(ScreenTest, KeysThroughTheBios) {
    EXPECT_EQ(keyWaiting(), 0);
    flushKeys();  // returns at once with nothing waiting
    keys({kEnterKey, kEscKey, 0x0000});
    // Asking does not take the key: readKey still gets Enter afterwards.
    EXPECT_EQ(keyWaiting(), 1);
    EXPECT_EQ(readKey(), kEnterKey);
    EXPECT_EQ(keyWaiting(), 1);
    flushKeys();  // the Ctrl-Break word 0000h goes too
    EXPECT_EQ(keyWaiting(), 0);
}

}  // namespace
