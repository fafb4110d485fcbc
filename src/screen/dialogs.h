// Message boxes, one-line prompts and pop-up option lists, drawn in the frame over
// rows 0 to 3 of the screen buffer. None of them saves or restores the screen.
#pragma once

#include <cstdint>

#include "screen/display.h"

// Shows `text` with "Press any key to continue..." and waits for a key; returns its
// character.
uint8_t showMessage(const char* text);
// Asks for a text of at most `maxLength` characters (1: the Yes/No form). 1 when an
// answer was stored in `destination`, 0 when none was given.
int promptLine(char* destination, const char* promptText, int maxLength);
// Offers the options that `mask` selects in a pop-up at `cell`: the index chosen, -1 when
// left, -2 when the mask offers nothing.
int chooseOption(int cell, const char* mask);
// Where a menu item's pop-ups stand: the first hangs from the frame's bottom row with its
// corner one column left of the item's `column`; a second, asked after the first, starts
// on row 5, one row lower for each option above the one chosen first.
constexpr int firstPopUpCell(int column) {
    return cellAt(3, column - 1);
}
constexpr int secondPopUpCell(int firstChoice, int column) {
    return cellAt(5 + firstChoice, column);
}

// The line editor of promptLine: reads keys until Enter (the length typed, the text
// terminated and upper-cased) or Esc (-1). `position`: row high, column low of the
// first character.
int editLine(char* buffer, int maxLength, uint16_t position, uint8_t attribute);

// One option of a pop-up: an option name and a catalogue message, both by number, so
// the texts are looked up (translated) each time they are drawn.
struct OptionEntry {
    uint8_t name;         // option name number
    uint8_t description;  // message number
};
constexpr int kOptionEntries = 18;
extern const OptionEntry OptionTable[kOptionEntries];
// The most options one pop-up offers.
constexpr int kSelectionSize = 10;

// Shows the `count` options in a pop-up whose frame's top-left corner is at `cell`;
// the results of chooseOption except -2.
int optionPopUp(int cell, int count, const OptionEntry* const* options);
