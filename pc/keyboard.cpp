#include "pc/keyboard.h"

#include "pc/machine.h"

namespace pc {

Keyboard::Keyboard(Machine& machine) : machine_(machine) {}

bool Keyboard::peek(uint16_t& key) {
    if (queue_.empty() && source_) {
        if (auto k = source_(false)) queue_.push_back(*k);
    }
    if (queue_.empty()) return false;
    key = queue_.front();
    return true;
}

uint16_t Keyboard::read() {
    if (queue_.empty() && source_) {
        if (auto k = source_(true)) queue_.push_back(*k);
    }
    if (queue_.empty()) exitProgram(0);  // input has ended: a clean end, never a hang
    uint16_t k = queue_.front();
    queue_.pop_front();
    return k;
}

}  // namespace pc
