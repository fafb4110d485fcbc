// Stand-ins for the OPINIT, PROMOTE and ERADICATE dialogs so that the menu can offer
// every item; each is replaced by the real dialog. Like every menu action they give
// the menu screen back as they found it.
#include "optical/commands.h"
#include "screen/display.h"

namespace {
void putTheMenuScreenBack() {
    saveScreen();
    restoreScreen();
    refreshScreen();
}
}  // namespace

void runOpinitDialog() {
    putTheMenuScreenBack();
}
void runPromoteDialog() {
    putTheMenuScreenBack();
}
void runEradicateDialog() {
    putTheMenuScreenBack();
}
