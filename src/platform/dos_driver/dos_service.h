// The INT 21h calls the driver serves on its drive: a register frame in, the answer in
// the same frame. Calls of other drives and handles are not answered here: the hook
// passes them on to the DOS it hooked, unchanged.
#pragma once

#include <cstdint>

namespace resident {

struct Frame {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
    uint16_t carry = 0;
};

// The drive the driver serves (its letter, upper case).
void serveDrive(char letter);
char servedDrive();

// True when the call was the driver's and `frame` holds its answer.
bool serveDos(Frame& frame);

// The files a program left open when it ends, closed as DOS closes them.
void closeFilesOf(uint16_t process);

}  // namespace resident
