/*
 * Carries far calls in both directions: callFar runs a resident entry on register images copied
 * into a Cpu, and handlerAddress registers a program function with the machine's handlers and
 * remembers the address it was given.
 */
#include "platform/far_call.h"

#include <map>

#include "pc/handlers.h"
#include "pc/machine.h"

namespace platform {

void callFar(FarAddress entry, Registers& registers, SegmentRegisters& segments) {
    pc::Cpu cpu;
    cpu.ax = registers.ax, cpu.bx = registers.bx, cpu.cx = registers.cx, cpu.dx = registers.dx;
    cpu.si = registers.si, cpu.di = registers.di;
    cpu.ds = segments.ds, cpu.es = segments.es;
    // On this return the caller's registers, carry included, keep the values passed in.
    if (!pc::farCall({entry.offset, entry.segment}, cpu)) return;  // nothing resident there
    registers.ax = cpu.ax, registers.bx = cpu.bx, registers.cx = cpu.cx, registers.dx = cpu.dx;
    registers.carry = cpu.carry ? 1 : 0;
}

FarAddress handlerAddress(void (*handler)()) {
    // One address per handler for the life of a machine.
    static std::map<void (*)(), FarAddress> known;
    static uint64_t knownFor = 0;
    // Addresses remembered from an earlier boot belong to that machine's handlers, so they are
    // dropped.
    if (knownFor != pc::bootCount()) {
        known.clear();
        knownFor = pc::bootCount();
    }
    auto it = known.find(handler);
    if (it != known.end()) return it->second;
    pc::FarAddress a = pc::machine().handlers().add([handler](pc::Cpu&) { handler(); });
    return known[handler] = FarAddress{a.offset, a.segment};
}

}  // namespace platform
