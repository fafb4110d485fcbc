// Calls to the DOS the driver hooked (the previous INT 21h handler), with the register
// image of the hook's frame; the carry flag comes back in `carry`.
#pragma once

#include "platform/dos_driver/dos_service.h"

extern "C" void previousDos(resident::Frame* frame);
extern "C" uint16_t previousHandler[2];
extern "C" uint8_t driveNumber;
extern "C" void int21Hook();
extern "C" void driverEntry();
