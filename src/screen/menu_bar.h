// Drawing the menu bar: the frame with the names, the highlight and the description.
#pragma once

#include "screen/menu_layout.h"

// The frame over rows 0 to 3 with every name, shown.
void drawMenuBar(const MenuItem* items, int count);

// Moves the highlight from item `previous` to item `next` (they may be the same) and
// shows the description of `next`.
void highlightItem(const MenuItem* items, int previous, int next);
