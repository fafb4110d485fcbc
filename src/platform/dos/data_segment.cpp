// The records live in the heap, inside the program's one segment: their near
// addresses are their far addresses' offsets.
#include "platform/data_segment.h"

#include <cstring>

#include "platform/runtime.h"

namespace platform {

void* dataSegmentAllocate(std::size_t bytes, std::size_t) {
    void* block = heapAllocate(static_cast<unsigned>(bytes));
    if (block == nullptr) {
        printErr("No memory for program\r\n");
        exitProgram(255);
    }
    std::memset(block, 0, bytes);
    return block;
}

}  // namespace platform
