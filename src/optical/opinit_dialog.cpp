// The menu action of OPINIT: a label or none, then the drive.
#include "optical/opinit_dialog.h"

#include "control/main_menu.h"
#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "optical/volume_initialisation.h"
#include "screen/option_popup.h"
#include "screen/prompt.h"
#include "screen/transfer.h"

namespace {
constexpr const char* kLabelMask = "YYY";
constexpr int kLabelChoice = 0, kNoLabelChoice = 1;
constexpr int kLabelAnswerLength = kLabelSize - 1;
constexpr int kDriveAnswerLength = 2;

// The label, when one is wanted: false when the dialog ends here.
bool askLabel(RequestState& request) {
    int choice = chooseOption(firstPopUpCell(menuItemColumn(kOpinitItem)), kLabelMask);
    if (choice == kNoLabelChoice) return true;  // the label stays empty, as the reset left it
    if (choice != kLabelChoice) return false;
    return promptLine(request.volumeLabel, messageText(kMsgEnterLabel), kLabelAnswerLength) != 0;
}

// One letter or a letter and colon; only the letter is used.
bool askDrive(RequestState& request) {
    char answer[kDriveAnswerLength + 1];
    if (promptLine(answer, messageText(kMsgEnterDrive), kDriveAnswerLength) == 0) return false;
    request.drive[0] = answer[0];
    request.drive[1] = answer[0] != 0 ? answer[1] : 0;
    return true;
}
}  // namespace

void runOpinitDialog() {
    RequestState& request = requestState();
    saveScreen();
    if (askLabel(request) && askDrive(request)) initializeVolume();
    restoreScreen();
    refreshScreen();
}
