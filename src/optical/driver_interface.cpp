#include "optical/driver_interface.h"

#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "platform/far_call.h"
#include "platform/far_memory.h"
#include "platform/registers.h"
#include "platform/upper_case.h"
#include "screen/message_box.h"

namespace {

const char kOtherOpticText[] = "OPTIC ";
const char kFileSystemText[] = "FILE SYSTEM DRIVER";

// Compares `text` with `expected` ignoring the case of A to Z: as a beginning of
// `text` when `prefix`, else the whole texts.
bool sameText(const char* text, const char* expected, bool prefix) {
    int i = 0;
    for (; expected[i] != 0; ++i) {
        if (upperCase(text[i]) != upperCase(expected[i])) return false;
    }
    return prefix || text[i] == 0;
}

platform::FarAddress driverEntry() {
    platform::FarAddress where = platform::makeFar(kDriverPointerSegment, kDriverPointerOffset);
    platform::FarAddress entry;
    entry.offset = platform::readFar16(where);
    where.offset = static_cast<uint16_t>(where.offset + 2);
    entry.segment = platform::readFar16(where);
    return entry;
}

}  // namespace

int detectDriver() {
    platform::FarAddress entry = driverEntry();
    if (platform::isNull(entry)) return kNoDriver;

    // The copy holds at most kSignatureLength characters and its terminator; a text
    // that goes on past them is no signature this program knows.
    char copy[kSignatureLength + 1];
    platform::FarAddress at = entry;
    at.offset = static_cast<uint16_t>(at.offset + kSignatureOffset);
    int length = 0;
    for (;;) {
        char c = static_cast<char>(platform::readFar8(at));
        if (c == 0) break;
        if (length == kSignatureLength) return kNoDriver;
        copy[length++] = c;
        at.offset = static_cast<uint16_t>(at.offset + 1);
    }
    copy[length] = 0;

    if (sameText(copy, kOtherOpticText, true)) return kOtherOpticalDriver;
    if (sameText(copy, kFileSystemText, false)) return kFileSystemDriver;
    return kNoDriver;
}

void callDriver(DriverRegisterBlock& block, DriverRegisterResult& result) {
    platform::Registers registers;
    registers.ax = platform::makeWord(block.ah, block.al);
    registers.bx = block.bx;
    registers.cx = block.cx;
    registers.dx = platform::makeWord(block.dh, block.dl);
    // The driver runs with DS on the BIOS data area and the caller's ES replaced;
    // this copy is thrown away afterwards, so BP, DS and ES are the program's again.
    platform::SegmentRegisters segments = platform::currentSegments();
    segments.ds = kDriverPointerSegment;
    segments.es = block.es;
    platform::callFar(driverEntry(), registers, segments);

    result.ah = registers.ah();
    result.al = registers.al();
    result.bh = registers.bh();
    result.bl = registers.bl();
    result.ch = registers.ch();
    result.cl = registers.cl();
    result.dh = registers.dh();
    result.dl = registers.dl();
}

int queryDrive() {
    DriverRegisterBlock block = {};
    DriverRegisterResult result = {};
    block.dh = kDriveQuery;
    block.dl = driveNumber(requestState());
    callDriver(block, result);
    return result.al == 0 ? 0 : 1;
}

int checkDriver() {
    if (detectDriver() != kFileSystemDriver) {
        showMessage(messageText(kMsgDriverMissing));
        return 1;
    }
    if (queryDrive() != 0) {
        showMessage(messageText(kMsgNotOpticalDrive));
        return 1;
    }
    return 0;
}

int deviceControl(uint8_t function, uint8_t drive, void* packet, uint16_t length) {
    platform::FarAddress where = platform::farOf(packet);
    platform::Registers in, out;
    in.ax = platform::makeWord(0x44, function);
    in.bx = drive;
    in.cx = length;
    in.dx = where.offset;
    platform::SegmentRegisters segments = platform::currentSegments();
    segments.ds = where.segment;
    platform::callInterrupt(0x21, in, out, segments);
    return out.carry ? 1 : 0;
}
