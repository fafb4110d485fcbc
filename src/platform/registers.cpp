/*
 * Runs software interrupts on the PC's model. callInterrupt loads a Cpu from the register images,
 * runs the service and copies the results back. Before that, showsOrWaits judges by the number, AH
 * and sometimes BX whether gathered standard output must go out first.
 */
#include "platform/registers.h"

#include "pc/handlers.h"
#include "pc/memory.h"
#include "platform/runtime.h"

namespace platform {

namespace {

// Services after which gathered standard output would come out of order: key reads, the
// console's own input and output, standard error, the screen drawn, the program's end.
// Queries (a key waiting, the driver, files, the clock) leave it gathered.
bool showsOrWaits(uint8_t number, const Registers& in) {
    switch (number) {
        case 0x10:
            switch (in.ah()) {
                case 0x00:
                case 0x02:
                case 0x05:
                case 0x06:
                case 0x07:
                case 0x09:
                case 0x0A:
                case 0x0E:
                case 0x13:
                case 0xFF:
                    return true;
            }
            return false;
        case 0x16:
            return in.ah() == 0x00 || in.ah() == 0x10;
        case 0x21:
            switch (in.ah()) {
                case 0x01:
                case 0x02:
                case 0x06:
                case 0x07:
                case 0x08:
                case 0x09:
                case 0x0A:
                case 0x0C:
                case 0x4C:
                    return true;
                case 0x3F:
                    // Handle 0 is standard input: a prompt still gathered must be visible before
                    // the program waits for typing.
                    return in.bx == 0;
                case 0x40:
                    // flushOut itself writes through handle 1 and arrives here again; it ends
                    // there because it empties its count before writing.
                    return in.bx == 1 || in.bx == 2;
            }
            return false;
    }
    return false;
}

}  // namespace

SegmentRegisters currentSegments() {
    SegmentRegisters s;
    s.ds = s.es = s.ss = pc::map::kProgramData;
    return s;
}

void callInterrupt(uint8_t number, const Registers& in, Registers& out,
                   SegmentRegisters& segments) {
    if (showsOrWaits(number, in)) flushOut();
    pc::Cpu cpu;
    // All of `in` is read before `out` is written, so both may be the same object.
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
    // A local copy takes any change the service makes to DS or ES, which is then discarded.
    SegmentRegisters s = currentSegments();
    callInterrupt(number, in, out, s);
}

}  // namespace platform
