// Port input and the interrupt flag.
#pragma once

#include <cstdint>

namespace platform {

uint8_t inPort(uint16_t port);
void disableInterrupts();
void enableInterrupts();

}  // namespace platform
