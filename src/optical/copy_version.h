// The copy of one version for PROMOTE: by the driver's shared copy, or byte by byte
// through a buffer from the heap.
#pragma once

#include <cstdint>

#include "control/request_state.h"

// The device-control write that asks the driver for a shared copy: 10 bytes, words
// little-endian, far pointers as offset word then segment word.
struct ShareCopyRequest {
    uint8_t bytes[10];

    enum Offset : uint8_t {
        kRequestCode = 0,
        kKeepDate = 1,
        kSourcePointer = 2,
        kTargetPointer = 6,
    };
};
static_assert(sizeof(ShareCopyRequest) == 10);

constexpr uint8_t kShareCopyCode = 3;

// The copy buffer: the first of these sizes the heap can give, then kLastBufferSize.
constexpr unsigned kFirstBufferSize = 64512;
constexpr int kHalvedRequests = 5;  // 64512, 32256, 16128, 8064, 4032
constexpr unsigned kLastBufferSize = 512;

// Copies (or, with shareData and one drive letter, shares) version `source` (a full
// path with its version suffix) as the newest version of `target`. 0 when done; 1 when
// not, after showing why. Both texts must fit a kPathSize field.
int copyVersion(const char* source, const char* target);
