// The DOS extended error codes the driver answers with, as the native driver does.
#pragma once

#include <cstdint>

namespace resident {

enum DosError : uint16_t {
    kNoError = 0,
    kInvalidFunction = 1,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kInvalidAccessCode = 12,
    kInvalidData = 13,
    kInvalidDrive = 15,
    kNoMoreFiles = 18,
    kDriveNotReady = 21,
    kBadLength = 24,
    kSeekError = 25,
    kWriteFault = 29,
    kReadFault = 30,
    kDiskFull = 39,
};

}  // namespace resident
