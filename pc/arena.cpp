#include "pc/arena.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint32_t kConventionalParagraphs = map::kArenaEnd - map::kArenaStart;
}

Arena::Arena(Machine& machine)
    : paragraphs_(std::min<uint32_t>(machine.config().heapBytes / 16, kConventionalParagraphs)) {
    if (paragraphs_ > 0) blocks_[0] = Block{paragraphs_, false};
}

void* Arena::allocate(uint32_t bytes) {
    if (bytes > 0xFFFFFFF0u) return nullptr;
    uint32_t wanted = std::max<uint32_t>(1, (bytes + 15) / 16);
    for (auto& [start, block] : blocks_) {
        if (block.used || block.paragraphs < wanted) continue;
        if (block.paragraphs > wanted)
            blocks_[start + wanted] = Block{block.paragraphs - wanted, false};
        block = Block{wanted, true};
        return memory().atLinear((uint32_t{map::kArenaStart} + start) * 16, wanted * 16);
    }
    return nullptr;
}

void Arena::release(void* block) {
    if (!block || !memory().contains(block)) return;
    uint32_t linear = memory().linearOfHost(block);
    uint32_t base = uint32_t{map::kArenaStart} * 16;
    if (linear < base || (linear - base) % 16 != 0) return;
    auto it = blocks_.find((linear - base) / 16);
    if (it == blocks_.end() || !it->second.used) return;
    it->second.used = false;
    auto next = std::next(it);
    if (next != blocks_.end() && !next->second.used) {
        it->second.paragraphs += next->second.paragraphs;
        blocks_.erase(next);
    }
    if (it != blocks_.begin()) {
        auto previous = std::prev(it);
        if (!previous->second.used) {
            previous->second.paragraphs += it->second.paragraphs;
            blocks_.erase(it);
        }
    }
}

uint32_t Arena::largestFree() const {
    uint32_t largest = 0;
    for (const auto& [start, block] : blocks_) {
        if (!block.used) largest = std::max(largest, block.paragraphs);
    }
    return largest * 16;
}

}  // namespace pc
