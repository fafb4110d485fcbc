// Far addresses (segment:offset) into the PC's memory and access through them.
#pragma once

#include <cstdint>

namespace platform {

struct FarAddress {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

constexpr FarAddress makeFar(uint16_t segment, uint16_t offset) {
    return {offset, segment};
}
constexpr bool isNull(FarAddress a) {
    return a.offset == 0 && a.segment == 0;
}

// The far address of an object that lives in the PC's memory (the data segment, the
// heap arena). Such objects are all the program hands to DOS, the BIOS or the driver.
FarAddress farOf(const void* object);

uint8_t readFar8(FarAddress a);
uint16_t readFar16(FarAddress a);
void writeFar8(FarAddress a, uint8_t value);
void writeFar16(FarAddress a, uint16_t value);
// Moves `bytes` bytes at ascending addresses from `source` to `destination`.
void copyFar(FarAddress destination, FarAddress source, uint16_t bytes);
// Copies from a far address into ordinary storage (at most `bytes`).
void readFarBlock(void* destination, FarAddress source, uint16_t bytes);

}  // namespace platform
