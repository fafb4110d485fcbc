// The cursor of page 0 through the BIOS video service.
#include "screen/cursor.h"

#include "platform/registers.h"
#include "screen/display.h"

namespace {
constexpr uint8_t kVideo = 0x10;

// Changes the shape alone; the cursor stays where it is.
void setShape(uint16_t shape) {
    platform::Registers in, out;
    in.ax = 0x0100;
    in.cx = shape;
    platform::callInterrupt(kVideo, in, out);
}
}  // namespace

CursorState getCursor() {
    platform::Registers in, out;
    in.ax = 0x0300;
    in.bx = 0x0000;
    platform::callInterrupt(kVideo, in, out);
    // The BIOS answers with the position in DX and the shape in CX, so both can go back through
    // setCursor unchanged.
    return {out.dx, out.cx};
}

void setCursor(uint16_t position, uint16_t shape) {
    // Shape and position are separate BIOS functions, so restoring a cursor after hideCursor takes
    // both calls.
    setShape(shape);
    platform::Registers in, out;
    in.ax = 0x0200;
    in.bx = 0x0000;
    in.dx = position;
    platform::callInterrupt(kVideo, in, out);
}

void hideCursor() {
    setShape(kHiddenCursorShape);
}

uint16_t visibleCursorShape() {
    return displayInfo().colour ? kColourCursorShape : kMonoCursorShape;
}
