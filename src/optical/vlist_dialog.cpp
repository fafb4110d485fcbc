// The menu action of VLIST: how to list, then what to list.
#include "optical/vlist_dialog.h"

#include "control/main_menu.h"
#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "optical/paths.h"
#include "optical/version_listing.h"
#include "screen/option_popup.h"
#include "screen/prompt.h"
#include "screen/transfer.h"

namespace {
constexpr const char* kPauseMask = "NNNNNNNNNNNNYYY";
constexpr const char* kCountMask = "NNNNNNNNNNNNNNNYYY";
constexpr int kPathAnswerLength = 75;
}  // namespace

void runVlistDialog() {
    RequestState& request = requestState();
    // Paired with the restoreScreen at the end: a pop-up or prompt left without an answer skips
    // the inner blocks and still reaches it.
    saveScreen();
    int column = menuItemColumn(kVlistItem);
    int pause = chooseOption(firstPopUpCell(column), kPauseMask);
    if (pause == 0 || pause == 1) {
        // The first option, index 0, turns the pause on and index 1 turns it off; countOnly below
        // follows the same pattern.
        request.pauseListing = pause == 0;
        int count = chooseOption(secondPopUpCell(pause, column), kCountMask);
        if (count == 0 || count == 1) {
            request.countOnly = count == 0;
            request.primaryPath[0] = 0;
            if (promptLine(request.primaryPath, messageText(kMsgEnterListPath),
                           kPathAnswerLength) != 0) {
                normalizePath(request.primaryPath);
                // Copied only after normalizePath has run, because listVersions takes the drive
                // for its volume line from request.drive and not from the path.
                request.drive[0] = request.primaryPath[0];
                request.drive[1] = request.primaryPath[1];
                listVersions(1);
            }
        }
    }
    restoreScreen();
    refreshScreen();
}
