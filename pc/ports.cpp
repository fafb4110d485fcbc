#include "pc/ports.h"

#include "pc/bios/bios.h"
#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint16_t kColourStatus = 0x3DA;
constexpr uint16_t kMonoStatus = 0x3BA;

bool interruptFlag = true;
std::function<void(bool)>& flagObserver() {
    static std::function<void(bool)> observer;
    return observer;
}
}  // namespace

uint8_t portIn(uint16_t port) {
    if ((port == kColourStatus || port == kMonoStatus) && machineBooted()) {
        return machine().bios().beam().read();
    }
    return 0xFF;  // nothing answers: an open bus
}

void setInterruptsEnabled(bool enabled) {
    interruptFlag = enabled;
    if (flagObserver()) flagObserver()(enabled);
}

bool interruptsEnabled() {
    return interruptFlag;
}

void setInterruptFlagObserver(std::function<void(bool)> observer) {
    flagObserver() = std::move(observer);
}

void resetPorts() {
    interruptFlag = true;
    flagObserver() = nullptr;
}

}  // namespace pc
