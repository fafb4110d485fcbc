#include "pc/bios/bios.h"

namespace pc {

void Bios::install() { (void)machine_; }

}  // namespace pc
