#include "platform/far_memory.h"

#include <cstring>

#include "pc/memory.h"
#include "platform/runtime.h"

namespace platform {

namespace {
uint32_t linear(FarAddress a) {
    return pc::linearOf({a.offset, a.segment});
}

// Video memory and above: a write there draws the screen, so gathered standard output
// goes out first.
constexpr uint32_t kVideoMemory = 0xA0000;
uint32_t drawing(uint32_t at) {
    if (at >= kVideoMemory) flushOut();
    return at;
}
}  // namespace

FarAddress farOf(const void* object) {
    pc::Memory& m = pc::memory();
    if (!m.contains(object)) return {};  // not in the PC: no far address (null)
    uint32_t lin = m.linearOfHost(object);
    // Normalised so that the offset is as small as possible within the data segment
    // when the object lies there, else paragraph-normalised.
    uint32_t ds = uint32_t{pc::map::kProgramData} << 4;
    if (lin >= ds && lin - ds < 0x10000)
        return {static_cast<uint16_t>(lin - ds), pc::map::kProgramData};
    return {static_cast<uint16_t>(lin & 0xF), static_cast<uint16_t>(lin >> 4)};
}

uint8_t readFar8(FarAddress a) {
    return pc::memory().read8(linear(a));
}
uint16_t readFar16(FarAddress a) {
    return pc::memory().read16(linear(a));
}
void writeFar8(FarAddress a, uint8_t value) {
    pc::memory().write8(drawing(linear(a)), value);
}
void writeFar16(FarAddress a, uint16_t value) {
    pc::memory().write16(drawing(linear(a)), value);
}

void copyFar(FarAddress destination, FarAddress source, uint16_t bytes) {
    pc::Memory& m = pc::memory();
    uint32_t d = drawing(linear(destination)), s = linear(source);
    // One block move, unless an end leaves the address space or the destination starts
    // inside the source, where a move at ascending addresses repeats bytes.
    if (pc::Memory::valid(d, bytes) && pc::Memory::valid(s, bytes) && (d <= s || d >= s + bytes)) {
        std::memmove(m.base() + d, m.base() + s, bytes);
        return;
    }
    for (uint32_t i = 0; i < bytes; ++i) m.write8(d + i, m.read8(s + i));
}

void readFarBlock(void* destination, FarAddress source, uint16_t bytes) {
    pc::Memory& m = pc::memory();
    uint32_t s = linear(source);
    auto* d = static_cast<uint8_t*>(destination);
    if (pc::Memory::valid(s, bytes)) {
        std::memcpy(d, m.base() + s, bytes);
        return;
    }
    for (uint32_t i = 0; i < bytes; ++i) d[i] = m.read8(s + i);
}

}  // namespace platform
