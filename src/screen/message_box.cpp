// The message box: one text in the frame over rows 0 to 3, then a wait for a key.
#include "screen/message_box.h"

#include <cstring>

#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "platform/runtime.h"
#include "screen/cells.h"
#include "screen/cursor.h"
#include "screen/dialog_frame.h"
#include "screen/display.h"
#include "screen/screen_touched.h"
#include "screen/transfer.h"

uint8_t showMessage(const char* text) {
    screenTouched = 1;
    hideCursor();
    drawDialogFrame(text, 1);
    const char* pressAnyKey = messageText(kMsgPressAnyKey);
    writeCells(pressAnyKey, static_cast<int16_t>(std::strlen(pressAnyKey)), kNormalAttribute,
               kRowTwoCell);
    refreshScreen();
    // DOS echoes the key at the hidden cursor; the next refresh writes over it.
    return readConsoleCharacter();
}

uint8_t showSuccess(const char* text) {
    platform::setInputEndExit(0);
    const uint8_t key = showMessage(text);
    platform::setInputEndExit(platform::kInputEndFails);
    return key;
}
