#include "pc/dos/dos.h"

namespace pc {

Dos::Dos(Machine& machine) : machine_(machine) {}
Dos::~Dos() = default;

void Dos::install() { (void)machine_; }

void Dos::mountDrive(char letter, std::unique_ptr<Drive> drive) {
    if (letter >= 'A' && letter <= 'Z') drives_[letter - 'A'] = std::move(drive);
}

Drive* Dos::drive(char letter) {
    return letter >= 'A' && letter <= 'Z' ? drives_[letter - 'A'].get() : nullptr;
}

}  // namespace pc
