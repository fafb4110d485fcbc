// The menu action of PROMOTE: which date, whether to share, then source and target.
#include "optical/promote_dialog.h"

#include "control/main_menu.h"
#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "optical/paths.h"
#include "optical/promote_file.h"
#include "screen/option_popup.h"
#include "screen/prompt.h"
#include "screen/transfer.h"

namespace {
constexpr const char* kDateMask = "NNNYYY";
constexpr const char* kShareMask = "NNNNNNYYY";
constexpr int kPathAnswerLength = 75;
}  // namespace

void runPromoteDialog() {
    RequestState& request = requestState();
    saveScreen();
    int column = menuItemColumn(kPromoteItem);
    int date = chooseOption(firstPopUpCell(column), kDateMask);
    if (date == 0 || date == 1) {
        request.keepDate = date == 0;
        // The second pop-up is placed from the date row chosen as well as the menu column.
        int share = chooseOption(secondPopUpCell(date, column), kShareMask);
        if (share == 0 || share == 1) {
            request.shareData = share == 0;
            // Zero from either prompt ends the dialog before any path is normalized, and the
            // target is asked for only once a source is given.
            if (promptLine(request.primaryPath, messageText(kMsgEnterPromoteSource),
                           kPathAnswerLength) != 0 &&
                promptLine(request.secondaryPath, messageText(kMsgEnterPromoteTarget),
                           kPathAnswerLength) != 0) {
                // The specifier is still attached here and travels as part of the last name:
                // "E:\A.DAT[3]" is normalized whole, then parseVersionSpec cuts it to "E:\A.DAT"
                // and records version 3.
                normalizePath(request.primaryPath);
                // An invalid specifier goes back to the menu without a message.
                if (parseVersionSpec(request.primaryPath, 1) == 0) {
                    // The source's drive, not the target's, is the one checkDriver tests and the
                    // version queries go to.
                    request.drive[0] = request.primaryPath[0];
                    request.drive[1] = request.primaryPath[1];
                    // No specifier is split off the target, since promoteFile refuses one
                    // containing '['.
                    normalizePath(request.secondaryPath);
                    promoteFile();
                }
            }
        }
    }
    restoreScreen();
    refreshScreen();
}
