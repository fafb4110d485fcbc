// The interactive mode: the menu bar over the title panel.
#pragma once

#include "screen/cursor.h"

// The interactive mode, run when the command line names no complete command: the
// title panel, the menu bar and its loop, then a blank screen and the user's cursor
// (`keptCursor`, as start-up found it).
void runInteractiveMode(CursorState keptCursor);
