/*
 * Maps far addresses to native functions, which interrupts and far calls then run. The linear
 * address is the key, so different segment:offset pairs for the same byte find the same handler.
 */
#include "pc/handlers.h"

#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint8_t kIret = 0xCF;
}

FarAddress Handlers::add(Handler h) {
    table_.push_back(std::move(h));
    // The offset is the table index, which is how `at` gets from an address back to the entry.
    FarAddress a{static_cast<uint16_t>(table_.size() - 1), map::kHandlers};
    memory().write8(linearOf(a), kIret);
    return a;
}

const Handler* Handlers::at(FarAddress a) const {
    uint32_t lin = linearOf(a);
    if (auto it = placed_.find(lin); it != placed_.end()) return &it->second;
    uint32_t base = linearOf({0, map::kHandlers});
    if (lin < base || lin - base >= table_.size()) return nullptr;
    return &table_[lin - base];
}

void setVector(uint8_t n, FarAddress a) {
    memory().writeFar(uint32_t{n} * 4, a);
}
FarAddress getVector(uint8_t n) {
    return memory().readFar(uint32_t{n} * 4);
}

void interrupt(uint8_t n, Cpu& cpu) {
    const Handler* h = machine().handlers().at(getVector(n));
    if (h) (*h)(cpu);
}

bool farCall(FarAddress entry, Cpu& cpu) {
    const Handler* h = machine().handlers().at(entry);
    if (!h) return false;
    (*h)(cpu);
    return true;
}

}  // namespace pc
