#include "pc/optical/dos_clock.h"

#include "pc/dos/clock.h"
#include "pc/dos/dos.h"
#include "pc/machine.h"

namespace pc::optical {

DosStamp currentDosStamp() {
    DateTime now = machine().dos().now();
    return {dosTimeWord(now), dosDateWord(now)};
}

}  // namespace pc::optical
