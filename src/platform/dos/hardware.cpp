/*
 * Wraps single port and interrupt-flag instructions; the memory clobbers stop the compiler moving
 * memory accesses across cli and sti.
 */
#include "platform/hardware.h"

namespace platform {

uint8_t inPort(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}
void disableInterrupts() {
    asm volatile("cli" ::: "memory");
}
void enableInterrupts() {
    asm volatile("sti" ::: "memory");
}

}  // namespace platform
