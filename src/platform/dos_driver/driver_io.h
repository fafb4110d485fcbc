// What the resident driver's core needs from where it runs: the image file, the memory
// of its tables and of its callers, and the clock. Under DOS these go through the DOS
// the driver hooked (dos_primitives.cpp); the host tests and the fuzz harness give a
// host file and plain arrays instead, so the same core is tested natively.
#pragma once

#include <cstdint>

namespace resident {

// The image file. Each is false when DOS refused or moved fewer bytes.
bool imageRead(uint32_t at, void* into, uint16_t bytes);
bool imageWrite(uint32_t at, const void* from, uint16_t bytes);
uint32_t imageSize();
// The image ends at `at` (a torn tail cut before the next write).
bool imageCut(uint32_t at);
// What was written reaches the disk (DOS: a duplicate handle closed).
bool imageSync();

// The tables: `bytes` bytes at `at` within the driver's table memory.
void tableLoad(uint32_t at, void* into, uint16_t bytes);
void tableStore(uint32_t at, const void* from, uint16_t bytes);

// A caller's memory at segment:offset.
void callerLoad(uint16_t segment, uint16_t offset, void* into, uint16_t bytes);
void callerStore(uint16_t segment, uint16_t offset, const void* from, uint16_t bytes);

// A DOS handle of the calling program (a NUL device opened for it), so that the files of
// the drive have handles DOS itself gave; and its release.
bool reserveHandle(uint16_t& handle);
void releaseHandle(uint16_t handle);
// The calling program (its PSP segment) and its disk transfer area.
uint16_t callerProcess();
void callerDta(uint16_t& segment, uint16_t& offset);

// DOS's clock as date and time words.
struct Stamp {
    uint16_t time = 0, date = 0;
};
Stamp clockStamp();

}  // namespace resident
