// The main menu's items and their actions, the dialogs of the four commands; the
// dialogs hang their pop-ups below their own item.
#pragma once

#include "screen/menu_layout.h"

extern MenuItem MainMenu[kMainMenuItems];

// The first column of item `index`'s bar on row 1, as the bar's layout places it.
int menuItemColumn(int index);
