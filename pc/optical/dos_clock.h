// The moment a new version is stamped with: DOS's own clock, so that a machine with a
// fixed clock stamps what its DOS reports.
#pragma once

#include "volume/dos_stamp.h"

namespace pc::optical {

volume::DosStamp currentDosStamp();

}  // namespace pc::optical
