// I/O ports and the interrupt flag of the emulated PC.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

uint8_t portIn(uint16_t port);
void setInterruptsEnabled(bool enabled);
bool interruptsEnabled();

// Tests: told of every change of the interrupt flag (true: enabled). Cleared at boot.
void setInterruptFlagObserver(std::function<void(bool enabled)> observer);
// Back to the state of a machine just switched on: interrupts enabled, no observer.
void resetPorts();

}  // namespace pc
