/*
 * Turns the code DOS returns in AX into text and shows it while the local buffer still exists.
 */
#include "messages/dos_error.h"

#include "messages/dos_error_text.h"
#include "platform/registers.h"
#include "screen/message_box.h"

uint16_t lastDosError() {
    platform::Registers in, out;
    in.ax = 0x5900;
    in.bx = 0;
    platform::callInterrupt(0x21, in, out);
    return out.ax;
}

void reportDosError() {
    char buffer[kDosErrorTextSize];
    showMessage(dosErrorText(lastDosError(), buffer));
}
