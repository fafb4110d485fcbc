// Native code reached by far address: interrupt service routines, the resident
// driver's entry, the program's own Ctrl-Break handler. Each gets an address in the
// handler segment; the vector table and far calls lead there.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "pc/cpu.h"
#include "pc/memory.h"

namespace pc {

using Handler = std::function<void(Cpu&)>;

class Handlers {
  public:
    // Gives `h` a far address of its own (a 1-byte slot holding IRET/RETF in memory).
    FarAddress add(Handler h);
    // Native code at a fixed address outside the handler segment (resident code with
    // its own layout, such as the optical driver's entry ahead of its signature).
    void place(FarAddress a, Handler h) { placed_[linearOf(a)] = std::move(h); }
    // The handler at `a`, or nullptr when `a` is no handler's address.
    const Handler* at(FarAddress a) const;
    void clear() {
        table_.clear();
        placed_.clear();
    }

  private:
    std::vector<Handler> table_;
    std::map<uint32_t, Handler> placed_;
};

// Issues interrupt `n` through the vector table. A vector that leads to no handler
// behaves as an IRET: the registers come back unchanged.
void interrupt(uint8_t n, Cpu& cpu);
// Far call to `entry`; false when no handler lives there (nothing happens).
bool farCall(FarAddress entry, Cpu& cpu);

// Points vector `n` at `a`.
void setVector(uint8_t n, FarAddress a);
FarAddress getVector(uint8_t n);

}  // namespace pc
