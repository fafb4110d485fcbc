// The menu action of ERADICATE: which versions, then which file.
#include "optical/eradicate_dialog.h"

#include "control/main_menu.h"
#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "optical/eradicate.h"
#include "optical/paths.h"
#include "screen/option_popup.h"
#include "screen/prompt.h"
#include "screen/transfer.h"

namespace {
constexpr const char* kVersionsMask = "NNNNNNNNNYYY";
constexpr int kLatestChoice = 0, kAllChoice = 1;
constexpr int kPathAnswerLength = 75;
}  // namespace

void runEradicateDialog() {
    RequestState& request = requestState();
    saveScreen();
    int versions = chooseOption(firstPopUpCell(menuItemColumn(kEradicateItem)), kVersionsMask);
    // Any other result ends the dialog with versionMode untouched and nothing erased.
    if (versions == kLatestChoice || versions == kAllChoice) {
        // eradicateFile erases every version only for kAllVersions and treats any other mode as
        // the latest.
        request.versionMode = versions == kAllChoice ? kAllVersions : kLatestVersion;
        if (promptLine(request.primaryPath, messageText(kMsgEnterEradicateName),
                       kPathAnswerLength) != 0) {
            normalizePath(request.primaryPath);
            // The drive can be read only after normalizePath, which supplies a missing one: with
            // C: current in C:\DIR, "FILE" becomes "C:\DIR\FILE" and drive gets "C:". checkDriver
            // and the erase request both go by this field.
            request.drive[0] = request.primaryPath[0];
            request.drive[1] = request.primaryPath[1];
            eradicateFile();
        }
    }
    restoreScreen();
    refreshScreen();
}
