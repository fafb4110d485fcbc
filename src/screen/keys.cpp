// The BIOS keyboard service.
#include "screen/keys.h"

#include "platform/registers.h"

namespace {
constexpr uint8_t kKeyboard = 0x16;
}

uint16_t readKey() {
    platform::Registers in, out;
    in.ax = 0x0000;
    platform::callInterrupt(kKeyboard, in, out);
    return out.ax;
}

int keyWaiting() {
    platform::Registers in, out;
    in.ax = 0x0100;
    platform::callInterrupt(kKeyboard, in, out);
    // The zero flag means an empty key buffer.
    return out.zero ? 0 : 1;
}

// Asks before each read, because readKey would wait for a new key once the buffer is empty.
void flushKeys() {
    while (keyWaiting()) readKey();
}
