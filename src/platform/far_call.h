// A far call to resident code outside the program (the optical driver's entry).
#pragma once

#include "platform/far_memory.h"
#include "platform/registers.h"

namespace platform {

// Loads the registers, calls `entry` and takes back what it returned. BP, DS and ES
// are the caller's again afterwards; the result image holds AX, BX, CX, DX.
void callFar(FarAddress entry, Registers& registers, SegmentRegisters& segments);

// A program function reachable by far address (an interrupt handler): the address to
// put into a vector. The function runs with every register kept.
FarAddress handlerAddress(void (*handler)());

}  // namespace platform
