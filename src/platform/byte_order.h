// Words, doublewords and far pointers inside byte-exact records: little-endian, a far
// pointer as its offset word followed by its segment word.
#pragma once

#include <cstdint>

#include "platform/far_memory.h"

namespace platform {

inline uint16_t loadWord(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t loadDword(const uint8_t* p) {
    return uint32_t{loadWord(p)} | (uint32_t{loadWord(p + 2)} << 16);
}
inline void storeWord(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
inline void storeDword(uint8_t* p, uint32_t value) {
    storeWord(p, static_cast<uint16_t>(value));
    storeWord(p + 2, static_cast<uint16_t>(value >> 16));
}
inline void storeFarPointer(uint8_t* p, FarAddress a) {
    storeWord(p, a.offset);
    storeWord(p + 2, a.segment);
}
inline FarAddress loadFarPointer(const uint8_t* p) {
    return {loadWord(p), loadWord(p + 2)};
}

}  // namespace platform
