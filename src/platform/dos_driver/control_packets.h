// The device-control requests (INT 21h AX=4404h receive, 4405h send) on the driver's
// drive: InitRequest, ShareCopyRequest, EradicateRequest and the VersionQuery search,
// answered as the native driver answers them.
#pragma once

#include <cstdint>

#include "platform/dos_driver/dos_errors.h"

namespace resident {

DosError controlRequest(bool receive, uint16_t segment, uint16_t offset, uint16_t length);

}  // namespace resident
