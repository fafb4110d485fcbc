// The Ctrl-Break hook (interrupt 1Bh) and the flag it sets.
#pragma once

#include <cstdint>

// Set to 1 by the Ctrl-Break handler; cleared only by its reader.
extern volatile uint16_t breakRequested;
// Points interrupt 1Bh at the handler, keeping the vector it held; and puts it back.
void installBreakHandler();
void removeBreakHandler();
