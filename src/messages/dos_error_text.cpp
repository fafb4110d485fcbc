#include "messages/catalogue.h"
#include "messages/dos_error.h"
#include "platform/runtime.h"

namespace {

struct ErrorMessage {
    uint16_t code;
    int message;
};

constexpr ErrorMessage kErrorMessages[] = {
    {2, 11},   // File not found.
    {3, 36},   // Path not found.
    {5, 37},   // Access denied.
    {15, 38},  // Invalid drive.
    {21, 39},  // Drive not ready.
};

constexpr int kCriticalErrorMessage = 40;

}  // namespace

const char* dosErrorText(uint16_t code, char* buffer) {
    for (const ErrorMessage& known : kErrorMessages) {
        if (known.code == code) return messageText(known.message);
    }
    platform::formatText(buffer, kDosErrorTextSize, "%s %d", messageText(kCriticalErrorMessage),
                         int{code});
    return buffer;
}
