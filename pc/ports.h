// I/O ports and the interrupt flag of the emulated PC.
#pragma once

#include <cstdint>

namespace pc {

uint8_t portIn(uint16_t port);
void setInterruptsEnabled(bool enabled);
bool interruptsEnabled();

}  // namespace pc
