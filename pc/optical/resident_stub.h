// The resident part of an optical driver in the PC's memory: a short code stub at its
// entry with the identifying text 3 bytes after it, and the entry pointer in the BIOS
// data area that leads there.
#pragma once

#include <string_view>

#include "pc/memory.h"

namespace pc::optical {

// The texts a program finds after the entry.
constexpr std::string_view kFileSystemSignature = "FILE SYSTEM DRIVER";
constexpr std::string_view kOtherOpticalSignature = "OPTIC DISK DRIVER";

// Where the entry lies: the start of the driver's own segment.
constexpr FarAddress kDriverEntry{0x0000, map::kDriverStub};
// The text starts this many bytes after the entry (a short jump over it and a NOP).
constexpr uint16_t kSignatureOffset = 3;

// Writes the stub with `signature` at kDriverEntry.
void writeStub(std::string_view signature);
// The far pointer at 0040:00B0: offset word, then segment word.
void setEntryPointer(FarAddress entry);

}  // namespace pc::optical
