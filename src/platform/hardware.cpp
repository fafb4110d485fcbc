/*
 * Forwards port reads and interrupt flag changes directly to the PC's port functions.
 */
#include "platform/hardware.h"

#include "pc/ports.h"

namespace platform {

uint8_t inPort(uint16_t port) {
    return pc::portIn(port);
}
void disableInterrupts() {
    pc::setInterruptsEnabled(false);
}
void enableInterrupts() {
    pc::setInterruptsEnabled(true);
}

}  // namespace platform
