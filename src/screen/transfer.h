// The screen buffers and their transfer to video memory. All drawing goes into
// ScreenBuffer and becomes visible with one refreshScreen, which moves all its cells.
#pragma once

#include <cstdint>

#include "platform/far_memory.h"

// The screen buffers: 2000 cells each (character low, attribute high), from the heap,
// allocated once at start-up. A display of more than 25 rows shows them on its top 25.
extern uint16_t* ScreenBuffer;
extern uint16_t* BackupBuffer;

// Moves 2000 cells from `source` to `destination`; `videoIsDestination` says which
// side is video memory (it may be replaced by a multitasking host's buffer).
void transferScreen(platform::FarAddress source, platform::FarAddress destination,
                    int videoIsDestination);
// ScreenBuffer to video memory.
void refreshScreen();
// Video memory to ScreenBuffer (the user's screen, at start-up).
void captureScreen();
// ScreenBuffer to BackupBuffer, and back; nothing is shown until refreshScreen.
void saveScreen();
void restoreScreen();
