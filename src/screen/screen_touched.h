// Whether a command drew on the screen.
#pragma once

#include <cstdint>

// Set to 1 by every drawing a command may do from the command line (message boxes,
// the OPINIT progress box, the ERADICATE confirmation); cleared just before the
// command line is dispatched. When set after the command, the user's screen and
// cursor are put back.
extern uint8_t screenTouched;
