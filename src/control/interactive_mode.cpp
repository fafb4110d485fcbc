// The interactive mode: the title panel and the menu bar until the user quits, then a
// blank screen.
#include "control/main_menu.h"
#include "control/program.h"
#include "screen/display.h"
#include "screen/main_menu.h"

void runInteractiveMode(CursorState keptCursor) {
    clearScreen();
    drawTitlePanel();
    layoutMenu(MainMenu, kMainMenuItems);
    hideCursor();
    installBreakHandler();
    runMainMenu(MainMenu, kMainMenuItems);
    removeBreakHandler();

    clearScreen();
    setCursor(keptCursor.position, keptCursor.shape);
    // The screen is left blank in the colours the user's screen had under the cursor.
    // A display of 24 rows keeps what its bottom row showed.
    const char blank = ' ';
    writeCells(&blank, static_cast<int16_t>(-bufferRows() * kScreenColumns),
               displayInfo().startAttribute, 0);
    refreshScreen();
}
