// Writing cells into ScreenBuffer: texts, repeated characters, blanks, boxes.
#pragma once

#include <cstdint>

// count > 0: `count` characters of the text `source`, a zero byte included; count <= 0:
// the one character *source, -count times. Each with `attribute`, from `cell` on,
// running on into the next row past column 79.
void writeCells(const char* source, int16_t count, uint8_t attribute, int cell);
// Blanks with attribute 07h over the first `rows` rows.
void clearScreen();
// A double-line frame; the inside is left as it is.
void drawBox(int top, int left, int bottom, int right, uint8_t attribute);
