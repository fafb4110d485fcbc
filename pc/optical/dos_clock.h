// The moment a new version is stamped with: DOS's own clock, so that a machine with a
// fixed clock stamps what its DOS reports.
#pragma once

#include <cstdint>

namespace pc::optical {

struct DosStamp {
    uint16_t time = 0;
    uint16_t date = 0;
};

DosStamp currentDosStamp();

}  // namespace pc::optical
