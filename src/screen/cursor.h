// The BIOS cursor: its position and shape.
#pragma once

#include <cstdint>

// Cursor shapes: start scan line high, end scan line low.
constexpr uint16_t kColourCursorShape = 0x0607;
constexpr uint16_t kMonoCursorShape = 0x0B0C;
constexpr uint16_t kHiddenCursorShape = 0x2000;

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
