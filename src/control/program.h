// The program's entry: start-up, one command or the interactive mode, shut-down.
#pragma once

#include <cstdint>

#include "screen/display.h"

void runProgram(int argumentCount, char** arguments);

// Set to 1 by every drawing a command may do from the command line (message boxes,
// the OPINIT progress box, the ERADICATE confirmation); cleared just before the
// command line is dispatched. When set after the command, the user's screen and
// cursor are put back.
extern uint8_t screenTouched;

// The interactive mode, run when the command line names no complete command: the
// title panel, the menu bar and its loop, then a blank screen and the user's cursor
// (`keptCursor`, as start-up found it).
void runInteractiveMode(CursorState keptCursor);
