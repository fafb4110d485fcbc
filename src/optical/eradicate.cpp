// ERADICATE: the checks, the Yes/No question, then one erase request to the driver,
// which does the erasing.
#include "optical/eradicate.h"

#include <cstring>

#include "control/program.h"
#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/dos_error.h"
#include "messages/message_numbers.h"
#include "optical/driver_interface.h"
#include "platform/byte_order.h"
#include "platform/data_segment.h"
#include "platform/registers.h"
#include "screen/message_box.h"
#include "screen/prompt.h"
#include "screen/screen_touched.h"

namespace {

constexpr uint8_t kEraseRequestCode = 1;
constexpr uint8_t kEraseLatest = 2;
constexpr uint8_t kEraseAll = 3;
constexpr uint16_t kDirectoryOnly = 0x10;
constexpr int kDriveAndColon = 2;

// The packet as the driver reads it: words little-endian, the far pointer as its offset
// word and then its segment word.
struct EradicateRequest {
    uint8_t requestCode;
    uint8_t eraseScope;
    uint8_t reserved[2];
    uint8_t pathPointer[4];  // the path after its drive and colon
    uint8_t pathLength[2];   // characters, the terminator not counted
};
static_assert(sizeof(EradicateRequest) == 10);

void refuse(int message) {
    showMessage(messageText(message));
}

// A plain directory only: one that also carries another attribute bit is not taken for
// a directory here, nor is a path DOS cannot find.
bool isPlainDirectory(const char* path) {
    platform::FarAddress where = platform::farOf(path);
    platform::Registers in, out;
    in.ax = 0x4300;
    in.dx = where.offset;
    platform::SegmentRegisters segments = platform::currentSegments();
    segments.ds = where.segment;
    platform::callInterrupt(0x21, in, out, segments);
    return !out.carry && out.cx == kDirectoryOnly;
}

EradicateRequest& fillRequest(const RequestState& request, bool allVersions) {
    EradicateRequest& packet = platform::dosRecord<EradicateRequest>();
    const char* path = request.primaryPath + kDriveAndColon;
    packet.requestCode = kEraseRequestCode;
    packet.eraseScope = allVersions ? kEraseAll : kEraseLatest;
    platform::storeWord(packet.reserved, 0);
    platform::storeFarPointer(packet.pathPointer, platform::farOf(path));
    platform::storeWord(packet.pathLength, static_cast<uint16_t>(std::strlen(path)));
    return packet;
}

}  // namespace

void eradicateFile() {
    RequestState& request = requestState();
    const char* path = request.primaryPath;
    // The name tests need no driver, so they come first.
    if (std::strpbrk(path, "*?") != nullptr) return refuse(kMsgEradicateNoWildcards);
    if (std::strchr(path, '[') != nullptr) return refuse(kMsgFileNotFound);
    if (checkDriver() != 0) return;
    if (request.pathNotFound) return refuse(kMsgPathNotFound);
    if (isPlainDirectory(path)) return refuse(kMsgCannotEradicateDirectory);

    // Every value but '*' means the latest: a command line without /ALL leaves zero.
    const bool allVersions = request.versionMode == kAllVersions;
    EradicateRequest& packet = fillRequest(request, allVersions);
    screenTouched = 1;
    char answer[2];
    promptLine(answer,
               messageText(allVersions ? kMsgEradicateAllQuestion : kMsgEradicateLatestQuestion),
               1);
    if (answer[0] == noLetter()) return;
    if (deviceControl(kSendControlData, driveNumber(request), &packet, sizeof packet) != 0)
        reportDosError();
}
