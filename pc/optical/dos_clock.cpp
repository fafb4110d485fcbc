#include "pc/optical/dos_clock.h"

#include "pc/dos/clock.h"
#include "pc/dos/dos.h"
#include "pc/machine.h"

namespace pc::optical {

volume::DosStamp currentDosStamp() {
    return dosStampOf(machine().dos().now());
}

}  // namespace pc::optical
