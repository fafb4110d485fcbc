// Pop-up option lists under the menu bar. They neither save nor restore the screen.
#pragma once

#include <cstdint>

#include "screen/display.h"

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
