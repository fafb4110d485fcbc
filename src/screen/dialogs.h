// Message boxes, one-line prompts and pop-up option lists, drawn in the frame over
// rows 0 to 3 of the screen buffer.
#pragma once

#include <cstdint>

// Shows `text` with "Press any key to continue..." and waits for a key; returns its
// character.
uint8_t showMessage(const char* text);
// Asks for a text of at most `maxLength` characters (1: the Yes/No form). 1 when an
// answer was stored in `destination`, 0 when none was given.
int promptLine(char* destination, const char* promptText, int maxLength);
// Offers the options that `mask` selects in a pop-up at `cell`: the index chosen, -1 when
// left, -2 when the mask offers nothing.
int chooseOption(int cell, const char* mask);
