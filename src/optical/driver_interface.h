// The resident optical file system driver as the program sees it: its entry pointer
// and signature, the direct drive query, the check every command makes before it
// touches the drive, and the device-control calls that carry the request packets.
#pragma once

#include <cstddef>
#include <cstdint>

// Registers loaded for a far call to the driver's entry, in this order.
#pragma pack(push, 1)
struct DriverRegisterBlock {
    uint8_t ah;
    uint8_t al;
    uint16_t bx;
    uint16_t es;
    uint16_t cx;
    uint8_t dh;
    uint8_t dl;
};

// What the driver returned in AX, BX, CX and DX, each high byte first.
struct DriverRegisterResult {
    uint8_t ah;
    uint8_t al;
    uint8_t bh;
    uint8_t bl;
    uint8_t ch;
    uint8_t cl;
    uint8_t dh;
    uint8_t dl;
};
#pragma pack(pop)

static_assert(sizeof(DriverRegisterBlock) == 10);
static_assert(offsetof(DriverRegisterBlock, es) == 4);
static_assert(offsetof(DriverRegisterBlock, dl) == 9);
static_assert(sizeof(DriverRegisterResult) == 8);

// detectDriver results.
constexpr int kNoDriver = 0;
constexpr int kOtherOpticalDriver = 1;
constexpr int kFileSystemDriver = 2;

// Where the driver's entry pointer lives (offset word, then segment word).
constexpr uint16_t kDriverPointerSegment = 0x0040;
constexpr uint16_t kDriverPointerOffset = 0x00B0;
// The signature text starts this many bytes after the entry.
constexpr uint16_t kSignatureOffset = 3;
// At most this many characters of the signature are looked at.
constexpr int kSignatureLength = 20;

// The drive query: DH = kDriveQuery, DL = drive number; AL = 0 in the answer means
// the drive is the driver's.
constexpr uint8_t kDriveQuery = 0xFF;

// Device control for block devices (INT 21h AH=44h), the values of AL.
constexpr uint8_t kReceiveControlData = 0x04;
constexpr uint8_t kSendControlData = 0x05;

// Which driver the signature names: kNoDriver, kOtherOpticalDriver or kFileSystemDriver.
int detectDriver();
// Far call to the driver's entry with the registers of `block`; DS is 0040h at entry.
void callDriver(DriverRegisterBlock& block, DriverRegisterResult& result);
// 0 when the drive of RequestState's `drive` belongs to the driver, 1 when not.
int queryDrive();
// 0 when the driver is there and owns `drive`; 1 after showing why not.
int checkDriver();

// One device-control request to the driver: INT 21h AH=44h with AL = `function`
// (kSendControlData or kReceiveControlData), BL = `drive` (A = 1), DS:DX = `packet`,
// CX = `length`. The packet must live in the PC's memory (a dosRecord or the heap).
// 0 when the call succeeded; 1 when DOS reported failure (carry set), the extended
// error then telling why.
int deviceControl(uint8_t function, uint8_t drive, void* packet, uint16_t length);
