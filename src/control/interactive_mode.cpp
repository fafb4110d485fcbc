// The interactive mode: the title panel and the menu bar until the user quits, then a
// blank screen.
#include "control/interactive_mode.h"

#include "control/main_menu.h"
#include "screen/break_handler.h"
#include "screen/cells.h"
#include "screen/cursor.h"
#include "screen/display.h"
#include "screen/menu_layout.h"
#include "screen/menu_loop.h"
#include "screen/title_panel.h"
#include "screen/transfer.h"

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
