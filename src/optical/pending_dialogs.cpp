// A stand-in for the PROMOTE dialog until it is built, so that the menu can offer every
// item; like every menu action it gives the menu screen back as it found it.
#include "optical/commands.h"
#include "screen/display.h"

void runPromoteDialog() {
    saveScreen();
    restoreScreen();
    refreshScreen();
}
