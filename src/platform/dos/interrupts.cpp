// Software interrupts, far calls and the Ctrl-Break thunk, in real mode. An interrupt is
// issued through its vector, as INT does it (flags, CS and IP pushed, then a far jump),
// so one routine serves every interrupt number and, without the flags, a far call.
#include <cstdint>

#include "platform/far_call.h"
#include "platform/far_memory.h"
#include "platform/registers.h"

namespace {

// What the routine loads before the jump and stores after the return; its offsets are
// the assembly's.
struct CallFrame {
    uint16_t ax, bx, cx, dx, si, di, ds, es;  // 0 to 14
    uint16_t targetOffset, targetSegment;     // 16, 18
    uint16_t flags;                           // 20: out
    uint16_t interrupt;                       // 22: in, 1 pushes the flags as INT does
};

constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;

}  // namespace

extern "C" void dosCallThrough(CallFrame* frame);

// BP, DS and ES are kept; the interrupt handler or far routine may change every other
// register, and leaves its flags on the stack for the frame.
asm(R"(
    .text
    .globl dosCallThrough
dosCallThrough:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %ebp
    pushw %ds
    pushw %es
    pushl %ebp
    cmpw $0, 22(%ebp)
    je 1f
    pushfw
1:  pushw %cs
    pushw $2f
    pushw 18(%ebp)
    pushw 16(%ebp)
    movw 0(%ebp), %ax
    movw 4(%ebp), %cx
    movw 6(%ebp), %dx
    movw 8(%ebp), %si
    movw 10(%ebp), %di
    movw 14(%ebp), %es
    pushw 12(%ebp)
    movw 2(%ebp), %bx
    popw %ds
    lretw
2:  pushfw
    pushw %ds
    pushw %bp
    movw %ss, %bp
    movw %bp, %ds
    movzwl %sp, %ebp
    movl 6(%ebp), %ebp
    movw %ax, 0(%ebp)
    movw %bx, 2(%ebp)
    movw %cx, 4(%ebp)
    movw %dx, 6(%ebp)
    movw %si, 8(%ebp)
    movw %di, 10(%ebp)
    movw %es, 14(%ebp)
    popw %ax
    popw %ax
    movw %ax, 12(%ebp)
    popw %ax
    movw %ax, 20(%ebp)
    popl %eax
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
)");

namespace platform {

namespace {

CallFrame frameOf(const Registers& in, const SegmentRegisters& segments, FarAddress target,
                  bool interrupt) {
    CallFrame frame{};
    frame.ax = in.ax, frame.bx = in.bx, frame.cx = in.cx, frame.dx = in.dx;
    frame.si = in.si, frame.di = in.di;
    frame.ds = segments.ds, frame.es = segments.es;
    frame.targetOffset = target.offset, frame.targetSegment = target.segment;
    frame.interrupt = interrupt ? 1 : 0;
    return frame;
}

}  // namespace

SegmentRegisters currentSegments() {
    SegmentRegisters s;
    asm("movw %%es, %0\n\tmovw %%cs, %1\n\tmovw %%ss, %2\n\tmovw %%ds, %3"
        : "=r"(s.es), "=r"(s.cs), "=r"(s.ss), "=r"(s.ds));
    return s;
}

void callInterrupt(uint8_t number, const Registers& in, Registers& out,
                   SegmentRegisters& segments) {
    const FarAddress vector = makeFar(0, static_cast<uint16_t>(number * 4));
    const FarAddress handler = {readFar16(vector),
                                readFar16({static_cast<uint16_t>(vector.offset + 2), 0})};
    CallFrame frame = frameOf(in, segments, handler, true);
    dosCallThrough(&frame);
    out.ax = frame.ax, out.bx = frame.bx, out.cx = frame.cx, out.dx = frame.dx;
    out.si = frame.si, out.di = frame.di;
    out.carry = (frame.flags & kCarryFlag) ? 1 : 0;
    out.zero = (frame.flags & kZeroFlag) ? 1 : 0;
    segments.ds = frame.ds, segments.es = frame.es;
}

void callInterrupt(uint8_t number, const Registers& in, Registers& out) {
    SegmentRegisters s = currentSegments();
    callInterrupt(number, in, out, s);
}

void callFar(FarAddress entry, Registers& registers, SegmentRegisters& segments) {
    if (isNull(entry)) return;  // nothing resident there
    CallFrame frame = frameOf(registers, segments, entry, false);
    dosCallThrough(&frame);
    registers.ax = frame.ax, registers.bx = frame.bx, registers.cx = frame.cx;
    registers.dx = frame.dx;
    registers.carry = (frame.flags & kCarryFlag) ? 1 : 0;
}

}  // namespace platform

// The interrupt handler's way in: every register kept, DS, ES and SS the program's, and a
// stack of its own, since the interrupted code's stack may be DOS's or the BIOS's and
// the upper half of its ESP anything.
extern "C" {
void (*dosHandlerFunction)() = nullptr;
uint8_t dosHandlerStack[512];
}

asm(R"(
    .text
    .globl dosHandlerThunk
dosHandlerThunk:
    pushw %ds
    pushw %es
    pushal
    movw %ss, %cs:3f
    movl %esp, %cs:4f
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $dosHandlerStack + 512, %esp
    calll *dosHandlerFunction
    movw %cs:3f, %ss
    movl %cs:4f, %esp
    popal
    popw %es
    popw %ds
    iretw
3:  .word 0
4:  .long 0
)");

extern "C" void dosHandlerThunk();

namespace platform {

FarAddress handlerAddress(void (*handler)()) {
    // One handler at a time: the program installs only its Ctrl-Break hook.
    dosHandlerFunction = handler;
    return makeFar(currentSegments().cs,
                   static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&dosHandlerThunk)));
}

}  // namespace platform
