// The driver's device-control requests (INT 21h AX=4404h receive, 4405h send) on one
// optical drive. Packets are read and written byte for byte in the PC's memory, every
// pointer and length checked first.
//
// Answers, as DOS extended errors:
//   no volume mounted (missing or unreadable image)          21 drive not ready
//   packet, or a text it points to, outside memory/segment   13 invalid data
//   CX shorter than the packet                               24 bad request length
//   unknown request code or subfunction                       1 invalid function
//   volume not initialised, failed or corrupt                21 drive not ready
//   a text naming another drive                              15 invalid drive
//   a directory on the way missing                            3 path not found
//   the file or version missing                               2 file not found
//   write-once refusals (re-initialising a volume with data,  5 access denied
//     erasing or sharing onto a directory, a target version)
//   no room left on the volume                               39 disk full
//   enumeration: no match                                     2 file not found
//   enumeration: no more files or versions                   18 no more files
#pragma once

#include <cstdint>

#include "pc/drive.h"
#include "pc/memory.h"
#include "pc/optical/mounted_volume.h"

namespace pc::optical {

// Request codes (byte 0 of each packet) and the packets' sizes.
constexpr uint8_t kEradicateRequest = 1;  // sent
constexpr uint8_t kInitRequest = 2;       // sent
constexpr uint8_t kShareCopyRequest = 3;  // sent
constexpr uint8_t kVersionQuery = 1;      // received
constexpr uint16_t kEradicateRequestSize = 10;
constexpr uint16_t kInitRequestSize = 46;
constexpr uint16_t kShareCopyRequestSize = 10;
constexpr uint16_t kVersionQuerySize = 30;
constexpr uint16_t kVersionEntrySize = 36;

// Erase scopes of an eradication.
constexpr uint8_t kEraseLatest = 2;
constexpr uint8_t kEraseAll = 3;

DosError handleControlRequest(MountedVolume& volume, char letter, bool receive, FarAddress packet,
                              uint16_t length);

}  // namespace pc::optical
