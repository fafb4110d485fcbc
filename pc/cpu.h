// The register state that native handlers of the emulated PC see and change.
#pragma once

#include <cstdint>

namespace pc {

struct Cpu {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    bool carry = false;
    bool zero = false;  // INT 16h AH=01h: set when no key is waiting

    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(ax); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx); }
    static uint16_t hiLo(uint8_t hi, uint8_t lo) { return static_cast<uint16_t>((hi << 8) | lo); }
    void setAh(uint8_t v) { ax = hiLo(v, al()); }
    void setAl(uint8_t v) { ax = hiLo(ah(), v); }
    void setBh(uint8_t v) { bx = hiLo(v, bl()); }
    void setBl(uint8_t v) { bx = hiLo(bh(), v); }
    void setCh(uint8_t v) { cx = hiLo(v, cl()); }
    void setCl(uint8_t v) { cx = hiLo(ch(), v); }
    void setDh(uint8_t v) { dx = hiLo(v, dl()); }
    void setDl(uint8_t v) { dx = hiLo(dh(), v); }
};

}  // namespace pc
