// The emulated PC's real-mode address space: 1 MiB plus the 64 KiB that FFFF:xxxx
// can reach past it (the A20 line is taken as enabled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {

struct FarAddress {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

constexpr uint32_t kAddressSpace = 0x10FFF0;  // FFFF:FFFF + 1

constexpr uint32_t linearOf(FarAddress a) {
    return (uint32_t{a.segment} << 4) + a.offset;
}

// Where things live. One place for every address the machine hands out.
namespace map {
constexpr uint16_t kVectorTable = 0x0000;       // 0000:0000, 256 far pointers
constexpr uint16_t kBiosData = 0x0040;          // 0040:0000
constexpr uint16_t kDriverEntryPointer = 0xB0;  // offset in the BIOS data area
constexpr uint16_t kDosData = 0x0070;           // DOS's own scratch (default DTA, PSP stand-in)
constexpr uint16_t kProgramData = 0x0800;       // the program's DOS-visible records (64 KiB)
constexpr uint16_t kArenaStart = 0x1800;        // conventional-memory heap arena
constexpr uint16_t kArenaEnd = 0xA000;          // end of conventional memory
constexpr uint16_t kMonoVideo = 0xB000;
constexpr uint16_t kColourVideo = 0xB800;
constexpr uint16_t kMultitaskerBuffer = 0xC000;  // a multitasking host's alternate video buffer
constexpr uint16_t kHandlers = 0xC800;           // native handlers reached by far address
constexpr uint16_t kDriverStub = 0xD000;         // the resident optical driver's stub and signature
constexpr uint16_t kRom = 0xF000;                // machine id byte at F000:FFFE
}  // namespace map

class Memory {
  public:
    // Zero-filled on construction and on clear(); the array never moves, so host
    // pointers into it stay valid for the life of the process.
    static Memory& instance();

    uint8_t* base() { return bytes_; }
    void clear() { std::memset(bytes_, 0, sizeof bytes_); }

    // True when [linear, linear + length) lies inside the address space.
    static bool valid(uint32_t linear, uint32_t length) {
        return linear <= kAddressSpace && length <= kAddressSpace - linear;
    }
    // A checked view of `length` bytes at `a`; nullptr when it would leave the space or
    // run past the end of its segment (offset + length > 64 KiB).
    uint8_t* at(FarAddress a, uint32_t length) {
        if (uint32_t{a.offset} + length > 0x10000) return nullptr;
        uint32_t lin = linearOf(a);
        return valid(lin, length) ? bytes_ + lin : nullptr;
    }
    uint8_t* atLinear(uint32_t linear, uint32_t length) {
        return valid(linear, length) ? bytes_ + linear : nullptr;
    }
    // True when the host pointer lies inside the address space.
    bool contains(const void* p) const {
        auto* b = static_cast<const uint8_t*>(p);
        return b >= bytes_ && b < bytes_ + kAddressSpace;
    }
    uint32_t linearOfHost(const void* p) const {
        return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - bytes_);
    }

    uint8_t read8(uint32_t lin) const { return lin < kAddressSpace ? bytes_[lin] : 0xFF; }
    void write8(uint32_t lin, uint8_t v) {
        if (lin < kAddressSpace) bytes_[lin] = v;
    }
    uint16_t read16(uint32_t lin) const {
        return static_cast<uint16_t>(read8(lin) | (read8(lin + 1) << 8));
    }
    void write16(uint32_t lin, uint16_t v) {
        write8(lin, static_cast<uint8_t>(v));
        write8(lin + 1, static_cast<uint8_t>(v >> 8));
    }
    FarAddress readFar(uint32_t lin) const { return {read16(lin), read16(lin + 2)}; }
    void writeFar(uint32_t lin, FarAddress a) {
        write16(lin, a.offset);
        write16(lin + 2, a.segment);
    }

  private:
    Memory() { clear(); }
    alignas(16) uint8_t bytes_[kAddressSpace];
};

inline Memory& memory() {
    return Memory::instance();
}

// Little-endian helpers for byte layouts held in host buffers.
inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void putLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace pc
