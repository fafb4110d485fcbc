// The text screen's shape (80 by 25 cells, the cells of the frame the dialogs share, the
// attributes) and display detection.
#pragma once

#include <cstdint>

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenColumns * kScreenRows;
constexpr unsigned kScreenBytes = kScreenCells * 2;

// The index of the cell at `row`, `column` in a screen buffer.
constexpr int cellAt(int row, int column) {
    return row * kScreenColumns + column;
}
// The frame over rows 0 to 3 that the menu bar and the dialogs draw in: its inner lines
// start at column 1; descriptions on row 2 start one column further in.
constexpr int kRowOneCell = cellAt(1, 1);
constexpr int kRowTwoCell = cellAt(2, 1);
constexpr int kDescriptionCell = cellAt(2, 2);

// Attributes: light grey on black, and black on light grey.
constexpr uint8_t kNormalAttribute = 0x07;
constexpr uint8_t kHighlightAttribute = 0x70;

// Cells a synchronised transfer moves one at a time, each in a horizontal retrace,
// after each vertical retrace's burst.
constexpr uint16_t kSingleWordsPerCycle = 180;

struct DisplayInfo {
    uint8_t rows;            // text rows; 24 when no enhanced display BIOS answers
    uint16_t colour;         // 1 unless the video mode is 7
    uint16_t retraceSync;    // 1 when transfers wait for retrace (equal to colour)
    uint16_t burstWords;     // cells moved in one vertical retrace
    uint16_t cycles;         // kScreenCells / (burstWords + kSingleWordsPerCycle)
    uint16_t remainder;      // kScreenCells mod (burstWords + kSingleWordsPerCycle)
    uint8_t startAttribute;  // attribute under the cursor when the program started
};

// Written once by detectDisplay, read-only afterwards.
DisplayInfo& displayInfo();

// Fills DisplayInfo; ends the program (message 41, exit code 255) in a 40-column mode.
void detectDisplay();
// The number of text rows: 24, or the enhanced adapter's count when it drives the
// active display.
uint8_t detectRows();

// The rows of the buffer that clearing covers: `rows`, but never past row 24.
int bufferRows();
