#include "platform/registers.h"

#include "pc/handlers.h"
#include "pc/memory.h"

namespace platform {

SegmentRegisters currentSegments() {
    SegmentRegisters s;
    s.ds = s.es = s.ss = pc::map::kProgramData;
    return s;
}

void callInterrupt(uint8_t number, const Registers& in, Registers& out,
                   SegmentRegisters& segments) {
    pc::Cpu cpu;
    cpu.ax = in.ax, cpu.bx = in.bx, cpu.cx = in.cx, cpu.dx = in.dx, cpu.si = in.si, cpu.di = in.di;
    cpu.ds = segments.ds, cpu.es = segments.es;
    pc::interrupt(number, cpu);
    out.ax = cpu.ax, out.bx = cpu.bx, out.cx = cpu.cx, out.dx = cpu.dx, out.si = cpu.si,
    out.di = cpu.di;
    out.carry = cpu.carry ? 1 : 0;
    out.zero = cpu.zero ? 1 : 0;
    segments.ds = cpu.ds, segments.es = cpu.es;
}

void callInterrupt(uint8_t number, const Registers& in, Registers& out) {
    SegmentRegisters s = currentSegments();
    callInterrupt(number, in, out, s);
}

}  // namespace platform
