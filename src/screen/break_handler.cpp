// The Ctrl-Break hook of the interactive mode: interrupt 1Bh only notes the break.
#include "screen/break_handler.h"

#include "platform/far_call.h"
#include "platform/registers.h"

volatile uint16_t breakRequested = 0;

namespace {
constexpr uint8_t kDos = 0x21;
constexpr uint8_t kBreakVector = 0x1B;

platform::FarAddress keptVector;

// Runs at interrupt time with every register kept.
void breakHandler() {
    breakRequested = 1;
}

void setBreakVector(platform::FarAddress handler) {
    platform::Registers in, out;
    platform::SegmentRegisters segments = platform::currentSegments();
    in.ax = static_cast<uint16_t>(0x2500 | kBreakVector);
    in.dx = handler.offset;
    segments.ds = handler.segment;
    platform::callInterrupt(kDos, in, out, segments);
}
}  // namespace

void installBreakHandler() {
    platform::Registers in, out;
    platform::SegmentRegisters segments = platform::currentSegments();
    in.ax = static_cast<uint16_t>(0x3500 | kBreakVector);
    platform::callInterrupt(kDos, in, out, segments);
    keptVector = platform::makeFar(segments.es, out.bx);
    setBreakVector(platform::handlerAddress(breakHandler));
}

void removeBreakHandler() {
    setBreakVector(keptVector);
}
