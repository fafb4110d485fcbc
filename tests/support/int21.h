// Calling INT 21h at the interrupt level in tests: register images in and out, and
// texts and buffers placed in the PC's memory.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/drive.h"
#include "pc/handlers.h"
#include "pc/memory.h"
#include "support/scratch_memory.h"

namespace dos_test {

using testing_support::bytesAt;
using testing_support::kScratchSegment;
using testing_support::putText;
using testing_support::scratchAddress;
using testing_support::textAt;

inline pc::Cpu int21(pc::Cpu cpu) {
    pc::interrupt(0x21, cpu);
    return cpu;
}

inline pc::Cpu call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                    uint16_t ds = kScratchSegment, uint16_t si = 0) {
    pc::Cpu cpu;
    cpu.ax = ax, cpu.bx = bx, cpu.cx = cx, cpu.dx = dx, cpu.ds = ds, cpu.es = ds, cpu.si = si;
    return int21(cpu);
}

// AH=59h: the extended error DOS recorded for the last failed call.
inline uint16_t extendedError() {
    return call(0x5900).ax;
}

// Open, create and so on with the path placed at scratch offset 0.
inline pc::Cpu withPath(uint16_t ax, const std::string& path, uint16_t cx = 0) {
    putText(0, path);
    return call(ax, 0, cx, 0);
}

// Writes `data` through handle `h` from scratch offset 0x1000.
inline pc::Cpu writeBytes(uint16_t h, const std::string& data) {
    uint8_t* p = pc::memory().at(scratchAddress(0x1000), static_cast<uint32_t>(data.size() + 1));
    std::memcpy(p, data.data(), data.size());
    return call(0x4000, h, static_cast<uint16_t>(data.size()), 0x1000);
}

// Reads up to `n` bytes through `h` into scratch offset 0x2000.
inline std::string readBytes(uint16_t h, uint16_t n, pc::Cpu* result = nullptr) {
    pc::Cpu r = call(0x3F00, h, n, 0x2000);
    if (result) *result = r;
    if (r.carry) return {};
    const uint8_t* p = pc::memory().at(scratchAddress(0x2000), r.ax);
    return std::string(reinterpret_cast<const char*>(p), r.ax);
}

}  // namespace dos_test
