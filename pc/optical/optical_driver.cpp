#include "pc/optical/optical_driver.h"

namespace pc {

void OpticalDriver::install() { (void)machine_; }

}  // namespace pc
