// What INT 21h AH=59h tells about an error besides its code.
#pragma once

#include <cstdint>

#include "pc/drive.h"

namespace pc {

struct ExtendedError {
    DosError code = DosError::None;
    uint8_t errorClass = 0;  // BH
    uint8_t action = 0;      // BL
    uint8_t locus = 0;       // CH
};

ExtendedError describeError(DosError code);

}  // namespace pc
