// The message box: one text in the frame over rows 0 to 3, then a wait for a key. It
// neither saves nor restores the screen.
#pragma once

#include <cstdint>

// Shows `text` with "Press any key to continue..." and waits for a key; returns its
// character.
uint8_t showMessage(const char* text);
// The same for a box that reports a success: should input end while it waits, the
// program ends as the command does (exit code 0), not as a failure.
uint8_t showSuccess(const char* text);
