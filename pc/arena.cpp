#include "pc/arena.h"

#include "pc/machine.h"

namespace pc {

// Placeholder until the DOS core lands: one bump region, nothing is reused.
Arena::Arena(Machine& machine) : machine_(machine) {}
void* Arena::allocate(uint32_t) { return nullptr; }
void Arena::release(void*) {}

}  // namespace pc
