// The display detected and both screen buffers holding the user's screen, as the
// program's start-up leaves them. The buffers are placed once in the data segment.
#pragma once

#include <cstdint>

#include "platform/data_segment.h"
#include "screen/display.h"
#include "screen/transfer.h"

namespace testing_support {

inline void prepareStartScreen() {
    detectDisplay();
    static uint16_t* screen =
        static_cast<uint16_t*>(platform::dataSegmentAllocate(kScreenBytes, 16));
    static uint16_t* backup =
        static_cast<uint16_t*>(platform::dataSegmentAllocate(kScreenBytes, 16));
    ScreenBuffer = screen;
    BackupBuffer = backup;
    captureScreen();
    saveScreen();
}

}  // namespace testing_support
