// Writing into ScreenBuffer: runs of cells, blanking, double-line frames.
#include "screen/cells.h"

#include "screen/display.h"
#include "screen/transfer.h"

namespace {
constexpr uint8_t kBlank = 0x20;
constexpr char kTopLeft = static_cast<char>(0xC9), kTopRight = static_cast<char>(0xBB);
constexpr char kBottomLeft = static_cast<char>(0xC8), kBottomRight = static_cast<char>(0xBC);
constexpr char kHorizontal = static_cast<char>(0xCD), kVertical = static_cast<char>(0xBA);

// The character goes through uint8_t so that one above 7Fh cannot sign-extend over the attribute:
// C9h with attribute 07h gives 07C9h.
uint16_t cellOf(char character, uint8_t attribute) {
    return static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(character));
}
int cellIndex(int row, int column) {
    return row * kScreenColumns + column;
}
}  // namespace

void writeCells(const char* source, int16_t count, uint8_t attribute, int cell) {
    if (count > 0) {
        for (int i = 0; i < count; ++i) ScreenBuffer[cell + i] = cellOf(source[i], attribute);
    } else {
        // Only source[0] is read, so a single char without a terminator will do; a count of 0
        // writes nothing.
        for (int i = 0; i < -count; ++i) ScreenBuffer[cell + i] = cellOf(source[0], attribute);
    }
}

void clearScreen() {
    const int cells = bufferRows() * kScreenColumns;
    for (int i = 0; i < cells; ++i) {
        ScreenBuffer[i] = cellOf(static_cast<char>(kBlank), kNormalAttribute);
    }
}

void drawBox(int top, int left, int bottom, int right, uint8_t attribute) {
    // The columns strictly between the corners: left 10 and right 15 give 4, passed below as -4 to
    // repeat the one character. `right` must exceed `left`: were they equal, inner would be -1 and
    // the negated count, now positive, would write a cell beyond the corner.
    const int16_t inner = static_cast<int16_t>(right - left - 1);
    writeCells(&kTopLeft, -1, attribute, cellIndex(top, left));
    writeCells(&kHorizontal, static_cast<int16_t>(-inner), attribute, cellIndex(top, left + 1));
    writeCells(&kTopRight, -1, attribute, cellIndex(top, right));
    // The corner rows are left out, so a box with bottom equal to top + 1 gets no sides.
    for (int row = top + 1; row < bottom; ++row) {
        writeCells(&kVertical, -1, attribute, cellIndex(row, left));
        writeCells(&kVertical, -1, attribute, cellIndex(row, right));
    }
    writeCells(&kBottomLeft, -1, attribute, cellIndex(bottom, left));
    writeCells(&kHorizontal, static_cast<int16_t>(-inner), attribute, cellIndex(bottom, left + 1));
    writeCells(&kBottomRight, -1, attribute, cellIndex(bottom, right));
}
