/*
 * Composes the dialogs' frame in ScreenBuffer, leaving the transfer to the screen to its caller,
 * and reads single echoed characters through DOS.
 */
#include "screen/dialog_frame.h"

#include <cstring>

#include "platform/registers.h"
#include "screen/cells.h"
#include "screen/display.h"

namespace {
constexpr int16_t kInsideWidth = 79;
constexpr int kCentringWidth = 77;
}  // namespace

void drawDialogFrame(const char* text, int firstColumn) {
    writeCells(" ", -kInsideWidth, kNormalAttribute, kRowOneCell);
    int length = static_cast<int>(std::strlen(text));
    // Catalogue texts have at most 73 characters; anything longer is cut to the frame.
    if (length > kCentringWidth) length = kCentringWidth;
    // Ten characters give (77 - 10) / 2 = 33; the odd blank falls on the right.
    int offset = (kCentringWidth - length) / 2;
    writeCells(text, static_cast<int16_t>(length), kNormalAttribute,
               cellAt(1, firstColumn + offset));
    writeCells(" ", -kInsideWidth, kNormalAttribute, kRowTwoCell);
    // Drawn last because the 79 blanks from column 1 run over the right border in column 79.
    drawBox(0, 0, 3, 79, kNormalAttribute);
}

uint8_t readConsoleCharacter() {
    platform::Registers in, out;
    in.ax = 0x0100;
    platform::callInterrupt(0x21, in, out);
    return out.al();
}
