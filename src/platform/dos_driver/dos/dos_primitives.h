// Setting up the DOS primitives of driver_io.h: the image handle and the driver's PSP,
// and where the tables lie; and a plain call to the hooked DOS.
#pragma once

#include <cstdint>

#include "platform/dos_driver/dos_service.h"

namespace resident {

void useImage(uint16_t handle, uint16_t process);
void placeTables(uint16_t segment);
Frame dosCall(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);

}  // namespace resident
