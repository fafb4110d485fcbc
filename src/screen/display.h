// The text screen and keyboard: display detection, the off-screen buffer and its
// transfer to video memory, cells and boxes, the cursor, keys and the Ctrl-Break hook.
//
// All drawing goes into ScreenBuffer and becomes visible with one refreshScreen,
// which moves all 2000 cells to video memory.
#pragma once

#include <cstdint>

#include "platform/far_memory.h"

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

// Cursor shapes: start scan line high, end scan line low.
constexpr uint16_t kColourCursorShape = 0x0607;
constexpr uint16_t kMonoCursorShape = 0x0B0C;
constexpr uint16_t kHiddenCursorShape = 0x2000;

// Key words (scan code high, character low), always compared whole.
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kUpperQKey = 0x1051;
constexpr uint16_t kLowerQKey = 0x1071;
constexpr uint16_t kUpKey = 0x4800;
constexpr uint16_t kDownKey = 0x5000;
constexpr uint16_t kLeftKey = 0x4B00;
constexpr uint16_t kRightKey = 0x4D00;
constexpr uint16_t kBackspaceKey = 0x0E08;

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

// The screen buffers: 2000 cells each (character low, attribute high), from the heap,
// allocated once at start-up. A display of more than 25 rows shows them on its top 25.
extern uint16_t* ScreenBuffer;
extern uint16_t* BackupBuffer;

// The rows of the buffer that clearing covers: `rows`, but never past row 24.
int bufferRows();

// Moves 2000 cells from `source` to `destination`; `videoIsDestination` says which
// side is video memory (it may be replaced by a multitasking host's buffer).
void transferScreen(platform::FarAddress source, platform::FarAddress destination,
                    int videoIsDestination);
// ScreenBuffer to video memory.
void refreshScreen();
// Video memory to ScreenBuffer (the user's screen, at start-up).
void captureScreen();
// ScreenBuffer to BackupBuffer, and back; nothing is shown until refreshScreen.
void saveScreen();
void restoreScreen();

// count > 0: `count` characters of the text `source`, a zero byte included; count <= 0:
// the one character *source, -count times. Each with `attribute`, from `cell` on,
// running on into the next row past column 79.
void writeCells(const char* source, int16_t count, uint8_t attribute, int cell);
// Blanks with attribute 07h over the first `rows` rows.
void clearScreen();
// A double-line frame; the inside is left as it is.
void drawBox(int top, int left, int bottom, int right, uint8_t attribute);

// Position: row high, column low. Shape: start scan line high, end low.
struct CursorState {
    uint16_t position;
    uint16_t shape;
};
CursorState getCursor();
void setCursor(uint16_t position, uint16_t shape);
void hideCursor();
// The visible shape for the display: 0607h in colour, 0B0Ch on monochrome.
uint16_t visibleCursorShape();

// Waits for a key: the BIOS key word.
uint16_t readKey();
// 1 when a key is waiting (it stays waiting), else 0.
int keyWaiting();
// Drops every waiting key.
void flushKeys();

// Set to 1 by every drawing a command may do from the command line (message boxes,
// the OPINIT progress box, the ERADICATE confirmation); cleared just before the
// command line is dispatched. When set after the command, the user's screen and
// cursor are put back.
extern uint8_t screenTouched;

// Set to 1 by the Ctrl-Break handler; cleared only by its reader.
extern volatile uint16_t breakRequested;
// Points interrupt 1Bh at the handler, keeping the vector it held; and puts it back.
void installBreakHandler();
void removeBreakHandler();
