// The conventional-memory heap that the program's allocations come from: from
// map::kArenaStart, as many bytes as the machine's heapBytes setting (at most the rest
// of conventional memory), handed out first fit in whole paragraphs, neighbouring free
// blocks merged on release. The bookkeeping lives outside the PC's memory, so a program
// that writes past its block cannot break the arena.
#pragma once

#include <cstdint>
#include <map>

#include "pc/memory.h"

namespace pc {

class Machine;

class Arena {
  public:
    explicit Arena(Machine& machine);
    // A paragraph-aligned block of `bytes` in conventional memory, or nullptr when no
    // free block is large enough.
    void* allocate(uint32_t bytes);
    // Gives `block` back; nullptr and addresses the arena did not hand out are ignored.
    void release(void* block);

    uint32_t capacity() const { return paragraphs_ * 16; }
    // The largest block allocate can give now, in bytes.
    uint32_t largestFree() const;

  private:
    struct Block {
        uint32_t paragraphs;
        bool used;
    };
    uint32_t paragraphs_;
    std::map<uint32_t, Block> blocks_;  // by first paragraph, relative to the start
};

}  // namespace pc
