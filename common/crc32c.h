// CRC-32C (Castagnoli), the checksum of every record in a volume image.
#pragma once

#include <cstdint>
#include <span>

#include "common/crc32c_core.h"

namespace common {

// Extends `crc` (0 to start) over `bytes`.
uint32_t crc32c(uint32_t crc, std::span<const uint8_t> bytes);
// The table-driven form, slicing by eight, used where the CPU has no CRC32 instruction.
uint32_t crc32cPortable(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace common
