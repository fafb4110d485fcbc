// Where tests put packets, texts and buffers that they hand to DOS or to the driver by
// far address: a stretch near the top of conventional memory, clear of DOS's and the
// program's records and of what the arena hands out first.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/memory.h"

namespace testing_support {

constexpr uint16_t kScratchSegment = 0x9C00;

inline pc::FarAddress scratchAddress(uint16_t offset = 0) {
    return {offset, kScratchSegment};
}
// The bytes at `offset`, writable up to the segment's end.
inline uint8_t* scratchBytes(uint16_t offset = 0) {
    return pc::memory().base() + pc::linearOf(scratchAddress(offset));
}

// Puts `text` and its terminator at `offset`.
inline pc::FarAddress putText(uint16_t offset, const std::string& text) {
    std::memcpy(scratchBytes(offset), text.c_str(), text.size() + 1);
    return scratchAddress(offset);
}
// A far pointer as packets hold it: offset word, then segment word.
inline void putFar(uint8_t* at, pc::FarAddress a) {
    pc::putLe16(at, a.offset);
    pc::putLe16(at + 2, a.segment);
}

// The terminated text at `a` (cut where memory ends).
inline std::string textAt(pc::FarAddress a) {
    std::string s;
    while (const uint8_t* p =
               pc::memory().at({static_cast<uint16_t>(a.offset + s.size()), a.segment}, 1)) {
        if (*p == 0) break;
        s += static_cast<char>(*p);
    }
    return s;
}
inline std::vector<uint8_t> bytesAt(pc::FarAddress a, size_t n) {
    const uint8_t* p = pc::memory().at(a, static_cast<uint32_t>(n));
    return {p, p + n};
}

}  // namespace testing_support
