#include "pc/dos/dos.h"

namespace pc {

void Dos::install() { (void)machine_; }

}  // namespace pc
