// The menu bar's loop: keys move the highlight and run the items.
#pragma once

#include "screen/menu_layout.h"

// Runs the bar until the user leaves it with Esc, Q or Quit.
void runMainMenu(const MenuItem* items, int count);
