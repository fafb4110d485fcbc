// OPINIT: one initialise request to the driver, stamped with the current date and time,
// with a progress box on the screen while the driver works.
#include "optical/volume_initialisation.h"

#include <cstddef>
#include <cstring>

#include "control/program.h"
#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/dos_error.h"
#include "messages/message_numbers.h"
#include "optical/clock_words.h"
#include "optical/driver_interface.h"
#include "platform/byte_order.h"
#include "platform/data_segment.h"
#include "screen/cursor.h"
#include "screen/dialog_frame.h"
#include "screen/message_box.h"
#include "screen/screen_touched.h"
#include "screen/transfer.h"

namespace {

constexpr uint8_t kInitRequestCode = 2;
constexpr int kMediumBytes = 20;
constexpr int kInitLabelBytes = 20;

// The medium this program initialises, the same in every request: the packet's bytes
// from offset 6 to 25 (a byte 17h and a reserved zero, then the words 1, 17100, 512, 84
// and 6, four bytes of 1, and the words 1 and 1).
constexpr uint8_t kMedium[kMediumBytes] = {0x17, 0, 1, 0, 0xCC, 0x42, 0x00, 0x02, 0x54, 0,
                                           6,    0, 1, 1, 1,    1,    1,    0,    1,    0};

// The packet as the driver reads it; words little-endian.
struct InitRequest {
    uint8_t requestCode;
    uint8_t zero;
    uint8_t initTime[2];
    uint8_t initDate[2];
    uint8_t medium[kMediumBytes];
    char initLabel[kInitLabelBytes];  // no terminator; the rest of the field zero
};
static_assert(sizeof(InitRequest) == 46);

// The label's characters: up to its terminator, never past its field.
std::size_t labelLength(const char* label) {
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(kLabelSize) && label[length] != 0) ++length;
    return length;
}

InitRequest& fillRequest(const char* label, std::size_t length) {
    InitRequest& packet = platform::dosRecord<InitRequest>();
    // Cleared every time: a shorter label must not inherit the end of an earlier one.
    std::memset(&packet, 0, sizeof packet);
    packet.requestCode = kInitRequestCode;
    const DosStamp now = currentStamp();
    platform::storeWord(packet.initTime, now.time);
    platform::storeWord(packet.initDate, now.date);
    std::memcpy(packet.medium, kMedium, sizeof kMedium);
    std::memcpy(packet.initLabel, label, length);
    return packet;
}

// Drawn before the request goes out and left standing while the driver works.
void showProgress() {
    screenTouched = 1;
    hideCursor();
    drawDialogFrame(messageText(kMsgInitializing), 1);
    refreshScreen();
}

}  // namespace

void initializeVolume() {
    RequestState& request = requestState();
    if (checkDriver() != 0) return;
    const std::size_t length = labelLength(request.volumeLabel);
    if (std::memchr(request.volumeLabel, '.', length) != nullptr) {
        showMessage(messageText(kMsgIllegalLabel));
        return;
    }
    InitRequest& packet = fillRequest(request.volumeLabel, length);
    showProgress();
    if (deviceControl(kSendControlData, driveNumber(request), &packet, sizeof packet) != 0) {
        reportDosError();
        return;
    }
    showSuccess(messageText(kMsgInitializing));
}
