// DOS's checked view of the program's memory: far pointers and lengths that leave the
// address space or their segment become a DOS error, never a host access.
#pragma once

#include <span>
#include <string>

#include "pc/drive.h"
#include "pc/memory.h"

namespace pc {

// The error for a pointer or length that leaves memory.
constexpr DosError kOutsideMemory = DosError::InvalidData;

// `length` bytes at `at`, or an empty span with `error` set.
std::span<uint8_t> dosBuffer(FarAddress at, uint32_t length, DosError& error);

// The ASCIIZ text at `at` of at most `limit` characters. TooLong: `limitError` when no
// NUL comes within limit + 1 bytes; kOutsideMemory when the text leaves memory first.
DosResult<std::string> readAsciiz(FarAddress at, size_t limit, DosError limitError);

// Writes `text` and a NUL at `at`.
DosError writeAsciiz(FarAddress at, const std::string& text);

}  // namespace pc
