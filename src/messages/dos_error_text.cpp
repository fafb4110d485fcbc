/*
 * Turns a DOS error code into text, by table where the code is listed and as a formatted number
 * otherwise.
 */
#include "messages/dos_error_text.h"

#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "platform/runtime.h"

namespace {

struct ErrorMessage {
    uint16_t code;
    int message;
};

constexpr ErrorMessage kErrorMessages[] = {
    {2, kMsgFileNotFound},  {3, kMsgPathNotFound},   {5, kMsgAccessDenied},
    {15, kMsgInvalidDrive}, {21, kMsgDriveNotReady},
};

}  // namespace

// Code 5 returns the catalogue slot and leaves the buffer untouched; code 32 forms "Critical
// error, Number = 32".
const char* dosErrorText(uint16_t code, char* buffer) {
    for (const ErrorMessage& known : kErrorMessages) {
        if (known.code == code) return messageText(known.message);
    }
    platform::formatText(buffer, kDosErrorTextSize, "%s %d", messageText(kMsgCriticalError),
                         int{code});
    return buffer;
}
