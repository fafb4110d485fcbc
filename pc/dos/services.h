// INT 21h services. Each returns the value for AX or a DOS error; one exit sets the
// carry flag, AX and the recorded extended error from that (Dos::dispatch).
#pragma once

#include <array>

#include "pc/cpu.h"
#include "pc/drive.h"

namespace pc {

class Dos;
struct OpenHandle;

using ServiceResult = DosResult<uint16_t>;
using Service = ServiceResult (*)(Dos& dos, Cpu& cpu);
using ServiceTable = std::array<Service, 256>;  // by AH

inline ServiceResult failed(DosError e) {
    return {0, e};
}

void addConsoleServices(ServiceTable& table);
void addFileServices(ServiceTable& table);
void addDirectoryServices(ServiceTable& table);
void addSystemServices(ServiceTable& table);

// Closes `handle`: a file written since its date was set gets DOS's clock first.
DosError closeHandle(Dos& dos, uint16_t handle);

// The drive of DOS drive number `number` (0 the current drive, 1 A:, ...), or '\0'.
char driveLetterOf(Dos& dos, uint8_t number);

}  // namespace pc
