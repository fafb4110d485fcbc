// Register images and the one primitive that issues a software interrupt.
#pragma once

#include <cstdint>

namespace platform {

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    uint16_t carry = 0;  // output only: 1 when the service failed
    uint16_t zero = 0;   // output only: the zero flag (INT 16h AH=01h: no key waiting)

    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(ax); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx); }
};

constexpr uint16_t makeWord(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>((high << 8) | low);
}

struct SegmentRegisters {
    uint16_t es = 0, cs = 0, ss = 0, ds = 0;
};

// The segment registers as the program runs: DS and ES hold its data segment.
SegmentRegisters currentSegments();

// Issues interrupt `number` with `in` (and `segments`, which the service may change,
// as INT 10h FEh does with ES). `out` receives the registers and the carry flag.
void callInterrupt(uint8_t number, const Registers& in, Registers& out, SegmentRegisters& segments);
// The same with the program's own segment registers.
void callInterrupt(uint8_t number, const Registers& in, Registers& out);

}  // namespace platform
