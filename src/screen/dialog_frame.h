// What the message box and the prompt share: the frame over rows 0 to 3 with a text
// centred on row 1, and DOS console input with echo.
#pragma once

#include <cstdint>

// Row 1 and row 2 blanked, `text` on row 1 from column `firstColumn` + (77 - length) / 2,
// the double-line frame over rows 0 to 3.
void drawDialogFrame(const char* text, int firstColumn);
// One character through DOS console input with echo.
uint8_t readConsoleCharacter();
