// The program's entry: start-up, one command or the interactive mode, shut-down.
#pragma once

#include <cstdint>

#include "screen/display.h"

void runProgram(int argumentCount, char** arguments);

// The interactive mode, run when the command line names no complete command: the
// title panel, the menu bar and its loop, then a blank screen and the user's cursor
// (`keptCursor`, as start-up found it).
void runInteractiveMode(CursorState keptCursor);
