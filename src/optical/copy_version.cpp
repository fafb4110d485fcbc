// One version of PROMOTE: shared by the driver, or copied byte by byte through DOS
// handles and stamped with the source's date and time or the clock's.
#include "optical/copy_version.h"

#include <cstring>

#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/dos_error.h"
#include "messages/dos_error_text.h"
#include "messages/message_numbers.h"
#include "optical/clock_words.h"
#include "optical/driver_interface.h"
#include "platform/byte_order.h"
#include "platform/data_segment.h"
#include "platform/far_memory.h"
#include "platform/registers.h"
#include "platform/runtime.h"
#include "screen/message_box.h"

namespace {

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kDiskFull = 39;
constexpr uint16_t kArchiveAttribute = 0x20;

// The two texts when a caller's live outside the PC's memory: DOS and the driver are
// handed them by address.
struct CopyTexts {
    char source[kPathSize];
    char target[kPathSize];
};

// `text` itself when DOS can reach it, else its copy in `field`; null when it does not
// fit a path field, which no text is ever cut to.
const char* reachable(const char* text, char* field) {
    const size_t length = std::strlen(text);
    if (length >= size_t{kPathSize}) return nullptr;
    if (!platform::isNull(platform::farOf(text))) return text;
    std::memcpy(field, text, length + 1);
    return field;
}

// INT 21h with the given registers and DS:DX = `buffer` (null: DX as given).
platform::Registers dos(uint16_t ax, uint16_t bx, uint16_t cx, const void* buffer,
                        uint16_t dx = 0) {
    platform::Registers in, out;
    in.ax = ax;
    in.bx = bx;
    in.cx = cx;
    in.dx = dx;
    platform::SegmentRegisters segments = platform::currentSegments();
    if (buffer != nullptr) {
        platform::FarAddress where = platform::farOf(buffer);
        in.dx = where.offset;
        segments.ds = where.segment;
    }
    platform::callInterrupt(0x21, in, out, segments);
    return out;
}

void showDosError(uint16_t code) {
    // A disk that ran full while the version was being completed is the full volume
    // a short write tells, not a critical error.
    if (code == kDiskFull) {
        showMessage(messageText(kMsgWriteErrorVolumeFull));
        return;
    }
    char buffer[kDosErrorTextSize];
    showMessage(dosErrorText(code, buffer));
}

// Why a file could not be opened or created: `notFound` for a missing file, else the
// DOS error's own text.
void showOpenFailure(int notFound) {
    uint16_t error = lastDosError();
    if (error == kFileNotFound) {
        showMessage(messageText(notFound));
    } else {
        showDosError(error);
    }
}

void closeFile(uint16_t handle) {
    dos(0x3E00, handle, 0, nullptr);
}

int shareVersion(const char* source, const char* target) {
    const RequestState& request = requestState();
    ShareCopyRequest& packet = platform::dosRecord<ShareCopyRequest>();
    packet.bytes[ShareCopyRequest::kRequestCode] = kShareCopyCode;
    packet.bytes[ShareCopyRequest::kKeepDate] = request.keepDate ? 1 : 0;
    platform::storeFarPointer(packet.bytes + ShareCopyRequest::kSourcePointer,
                              platform::farOf(source));
    platform::storeFarPointer(packet.bytes + ShareCopyRequest::kTargetPointer,
                              platform::farOf(target));
    if (deviceControl(kSendControlData, driveNumber(request), &packet, sizeof packet) != 0) {
        reportDosError();
        return 1;
    }
    return 0;
}

// The largest buffer of the series the heap can give; null when not even the last.
uint8_t* takeBuffer(unsigned& size) {
    size = kFirstBufferSize;
    for (int request = 0; request < kHalvedRequests; ++request, size /= 2) {
        if (void* block = platform::heapAllocate(size)) return static_cast<uint8_t*>(block);
    }
    size = kLastBufferSize;
    return static_cast<uint8_t*>(platform::heapAllocate(size));
}

// After a failed read of the source nothing more is written, and what was written must
// never pass for a copy: the target is made to end at its start (AH=42h to 0, then a
// write of 0 bytes). A host file is then empty; the optical drive cannot take back
// what it recorded, and leaves that version incomplete instead of completing it.
void withdrawTarget(uint16_t target, const uint8_t* buffer) {
    dos(0x4200, target, 0, nullptr, 0);
    dos(0x4000, target, 0, buffer);  // CX = 0: the file ends here
}

}  // namespace

int copyVersion(const char* source, const char* target) {
    CopyTexts& copies = platform::dosRecord<CopyTexts>();
    source = reachable(source, copies.source);
    target = reachable(target, copies.target);
    if (source == nullptr || target == nullptr) {
        showMessage(messageText(kMsgInvalidFilenameParameter));
        return 1;
    }

    const RequestState& request = requestState();
    if (request.shareData && source[0] == target[0]) return shareVersion(source, target);

    unsigned size = 0;
    uint8_t* buffer = takeBuffer(size);
    if (buffer == nullptr) {
        showMessage(messageText(kMsgNoCopyMemory));
        return 1;
    }

    platform::Registers opened = dos(0x3D00, 0, 0, source);
    if (opened.carry) {
        showOpenFailure(kMsgPromoteSourceNotFound);
        platform::heapRelease(buffer);
        return 1;
    }
    const uint16_t from = opened.ax;

    platform::Registers created = dos(0x3C00, 0, kArchiveAttribute, target);
    if (created.carry) {
        showOpenFailure(kMsgPromoteTargetNotOpened);
        closeFile(from);
        platform::heapRelease(buffer);
        return 1;
    }
    const uint16_t to = created.ax;

    for (;;) {
        platform::Registers got = dos(0x3F00, from, static_cast<uint16_t>(size), buffer);
        if (got.carry) {
            uint16_t error = lastDosError();
            withdrawTarget(to, buffer);
            closeFile(to);
            closeFile(from);
            platform::heapRelease(buffer);
            showDosError(error);
            return 1;
        }
        if (got.ax == 0) break;
        platform::Registers put = dos(0x4000, to, got.ax, buffer);
        if (put.carry || put.ax < got.ax) {
            closeFile(to);
            closeFile(from);
            platform::heapRelease(buffer);
            showMessage(messageText(kMsgWriteErrorVolumeFull));
            return 1;
        }
    }

    // The source's date and time (AX=5700h: CX time, DX date), or the clock's now.
    DosStamp stamp{};
    bool kept = false;
    if (request.keepDate) {
        platform::Registers stampOf = dos(0x5700, from, 0, nullptr);
        kept = !stampOf.carry;
        stamp.time = stampOf.cx;
        stamp.date = stampOf.dx;
    }
    if (!kept) stamp = currentStamp();
    dos(0x5701, to, stamp.time, nullptr, stamp.date);

    platform::Registers closed = dos(0x3E00, to, 0, nullptr);
    if (closed.carry) {
        // The driver could not complete the version (the volume failed or went away):
        // the user is told rather than left with a copy that was never finished.
        uint16_t error = lastDosError();
        closeFile(from);
        platform::heapRelease(buffer);
        showDosError(error);
        return 1;
    }
    closeFile(from);
    platform::heapRelease(buffer);
    return 0;
}
