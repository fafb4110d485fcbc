// The five items of the menu bar and where the dialogs find their item.
#include "control/main_menu.h"

#include "messages/message_numbers.h"
#include "optical/eradicate_dialog.h"
#include "optical/opinit_dialog.h"
#include "optical/promote_dialog.h"
#include "optical/vlist_dialog.h"

// The names are not translated; the descriptions are catalogue messages.
MenuItem MainMenu[kMainMenuItems] = {
    {"Opinit", 0, kMsgOpinitDescription, 0, 0, 1, runOpinitDialog, 0},
    {"Promote", 0, kMsgPromoteDescription, 0, 0, 1, runPromoteDialog, 0},
    {"Vlist", 0, kMsgVlistDescription, 0, 0, 1, runVlistDialog, 0},
    {"Eradicate", 0, kMsgEradicateDescription, 0, 0, 1, runEradicateDialog, 0},
    {"Quit", 0, kMsgQuitDescription, 0, 0, 0, nullptr, 0},
};

int menuItemColumn(int index) {
    if (index < 0 || index >= kMainMenuItems) return 0;
    // A dialog run on its own, before the interactive mode has laid the bar out, still
    // hangs below its item. Laying the same items out again changes nothing.
    if (MainMenu[index].column == 0) layoutMenu(MainMenu, kMainMenuItems);
    return MainMenu[index].column;
}
