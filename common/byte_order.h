// Little-endian words in byte buffers: how the volume's records, the ISO 9660 fields and
// the DOS structures lay their numbers out, whatever the host's own order.
#pragma once

#include <cstdint>

namespace common {

inline uint16_t loadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t loadU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t loadU64(const uint8_t* p) {
    return loadU32(p) | (static_cast<uint64_t>(loadU32(p + 4)) << 32);
}

inline void storeU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void storeU32(uint8_t* p, uint32_t v) {
    storeU16(p, static_cast<uint16_t>(v));
    storeU16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void storeU64(uint8_t* p, uint64_t v) {
    storeU32(p, static_cast<uint32_t>(v));
    storeU32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace common
