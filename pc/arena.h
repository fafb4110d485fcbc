// The conventional-memory heap that the program's allocations come from.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace pc {

class Machine;

class Arena {
public:
    explicit Arena(Machine& machine);
    // A block of `bytes` in conventional memory, or nullptr when none is free.
    void* allocate(uint32_t bytes);
    void release(void* block);

private:
    Machine& machine_;
};

}  // namespace pc
