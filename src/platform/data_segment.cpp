#include "platform/data_segment.h"

#include <cstdlib>
#include <cstring>

#include "pc/memory.h"

namespace platform {

namespace {
// Offsets below 100h are left free, as a DOS program's data segment starts after the
// PSP-sized area: no record has a far address with offset 0 (a null far pointer).
std::size_t nextOffset = 0x100;
}  // namespace

void* dataSegmentAllocate(std::size_t bytes, std::size_t alignment) {
    std::size_t offset = (nextOffset + alignment - 1) / alignment * alignment;
    if (offset + bytes > 0x10000) std::abort();  // the program's records outgrew 64 KiB
    nextOffset = offset + bytes;
    uint8_t* p = pc::memory().base() + (uint32_t{pc::map::kProgramData} << 4) + offset;
    std::memset(p, 0, bytes);
    return p;
}

}  // namespace platform
