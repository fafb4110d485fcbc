// Far memory through FS (reads and writes) or DS:SI and ES:DI (block moves). The
// compiler keeps DS and ES on the program's segment for its own string instructions,
// so both are restored before each block ends.
#include "platform/far_memory.h"

#include <cstdint>

namespace platform {

FarAddress farOf(const void* object) {
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return makeFar(segment, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(object)));
}

uint8_t readFar8(FarAddress a) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(a.segment), "r"(uint32_t{a.offset})
                 : "memory");
    return value;
}

uint16_t readFar16(FarAddress a) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(a.segment), "r"(uint32_t{a.offset})
                 : "memory");
    return value;
}

void writeFar8(FarAddress a, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %1, %%fs:(%2)"
                 :
                 : "r"(a.segment), "q"(value), "r"(uint32_t{a.offset})
                 : "memory");
}

void writeFar16(FarAddress a, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %1, %%fs:(%2)"
                 :
                 : "r"(a.segment), "r"(value), "r"(uint32_t{a.offset})
                 : "memory");
}

void copyFar(FarAddress destination, FarAddress source, uint16_t bytes) {
    uint32_t si = source.offset, di = destination.offset, count = bytes;
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw %w3, %%ds\n\tmovw %w4, %%es\n\t"
        "addr32 rep movsb\n\t"
        "popw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "+c"(count)
        : "r"(source.segment), "r"(destination.segment)
        : "memory");
}

void readFarBlock(void* destination, FarAddress source, uint16_t bytes) {
    copyFar(farOf(destination), source, bytes);
}

}  // namespace platform
