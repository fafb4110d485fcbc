#include "pc/ports.h"

namespace pc {

namespace {
bool interruptFlag = true;
}

// Until the display adapter is emulated no port answers.
uint8_t portIn(uint16_t) { return 0xFF; }
void setInterruptsEnabled(bool enabled) { interruptFlag = enabled; }
bool interruptsEnabled() { return interruptFlag; }

}  // namespace pc
