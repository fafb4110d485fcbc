// The menu bar's items and their layout: five items on row 1 of the frame over rows 0
// to 3, the highlighted item's description on row 2. Each item but Quit runs the
// dialog of one command.
#pragma once

#include <cstdint>

// One item of the bar. The lengths, a hotkey left 0 and the column are filled in by
// layoutMenu.
struct MenuItem {
    const char* text;  // the name on the bar
    uint16_t textLength;
    uint8_t description;  // message number, looked up (translated) when drawn
    uint16_t descriptionLength;
    char hotkey;  // the letter that runs the item; 0: the name's first capital
    uint16_t hasAction;
    void (*action)();  // what Enter or the hotkey runs
    int16_t column;    // the bar's first column: a blank, the name, a blank; 0 until laid out
};

// The items of the main menu, in the order of the bar.
enum MenuItemIndex : int { kOpinitItem, kPromoteItem, kVlistItem, kEradicateItem, kQuitItem };
constexpr int kMainMenuItems = 5;

// Fills in lengths, hotkeys and columns, spreading the items evenly over row 1. Names
// too wide for the bar, a description too long for row 2 or a name without a capital
// letter end the program with an internal error (exit code 255).
void layoutMenu(MenuItem* items, int count);
