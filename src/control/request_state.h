// The parameters of the command being run: filled by the command-line parser or by a
// command's dialog, read by the command operations. It lives in the data segment
// because its paths are handed to DOS and the driver by address.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kPathSize = 128;
constexpr int kLabelSize = 12;

// versionMode values.
constexpr char kLatestVersion = '.';
constexpr char kAllVersions = '*';
constexpr char kNumberedVersion = 'V';

#pragma pack(push, 1)
struct RequestState {
    uint8_t reserved;  // 255 after a reset
    char drive[2];     // letter and colon, no terminator: one written after it lands on primaryPath
    char primaryPath[kPathSize];
    char secondaryPath[kPathSize];
    char volumeLabel[kLabelSize];
    uint8_t shareData;
    uint8_t keepDate;
    uint8_t pauseListing;
    uint8_t countOnly;
    uint8_t reservedFlag;
    uint8_t labelGiven;
    char versionMode;
    uint8_t pathNotFound;
    uint8_t wholeDirectory;
    int16_t versionNumber;
};
#pragma pack(pop)

static_assert(offsetof(RequestState, primaryPath) == 3);
static_assert(offsetof(RequestState, versionNumber) == 280);

RequestState& requestState();

// Empties drive, paths and label, clears the six flags and pathNotFound, sets
// wholeDirectory; versionMode and versionNumber are left as they are.
void resetRequestState();

// The drive number DOS and the driver use for `drive`: the letter's code less 64 (A = 1).
inline uint8_t driveNumber(const RequestState& request) {
    return static_cast<uint8_t>(request.drive[0] - 64);
}
