#include "pc/machine_config.h"

namespace pc {

bool loadMachineConfig(MachineConfig&, std::string&) { return true; }

}  // namespace pc
