// What kind of display the program runs on: rows, colour or monochrome, how much to
// move in each vertical retrace.
#include <cstring>

#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "platform/far_memory.h"
#include "platform/registers.h"
#include "platform/runtime.h"
#include "screen/display.h"

namespace {
constexpr uint8_t kVideo = 0x10;
constexpr uint8_t kMonoMode = 7;
constexpr uint8_t kDefaultRows = 24;
constexpr uint8_t kNoEnhancedAnswer = 0x10;
constexpr uint8_t kLargeBurstMachine = 0xFC;
constexpr uint16_t kLargeBurst = 620;
constexpr uint16_t kSmallBurst = 270;
constexpr platform::FarAddress kMachineId = platform::makeFar(0xF000, 0xFFFE);

uint8_t videoMode() {
    platform::Registers in, out;
    in.ax = 0x0F00;
    platform::callInterrupt(kVideo, in, out);
    return out.al();
}

DisplayInfo info;
}  // namespace

// Until detectDisplay has run every field is zero, so bufferRows gives 0 and clearing the screen
// would do nothing.
DisplayInfo& displayInfo() {
    return info;
}

uint8_t detectRows() {
    uint8_t rows = kDefaultRows;
    uint8_t mode = videoMode();
    platform::Registers in, out;
    in.ax = 0x1200;
    in.bx = 0x0010;
    platform::callInterrupt(kVideo, in, out);
    // BL went in as 10h; a BIOS without this function leaves it unchanged, so the same value
    // coming back means there is no enhanced adapter to ask.
    if (out.bl() == kNoEnhancedAnswer) return rows;
    uint8_t adapterMono = out.bh();
    in = {};
    in.ax = 0x1130;
    in.bx = 0x0000;
    platform::callInterrupt(kVideo, in, out);
    // DL holds the number of the last row, counted from 0: 24 means 25 rows.
    uint8_t candidate = static_cast<uint8_t>(out.dl() + 1);
    // Only when the enhanced adapter drives the active display do its rows count.
    if ((adapterMono == 1 && mode == kMonoMode) || (adapterMono == 0 && mode != kMonoMode)) {
        rows = candidate;
    }
    return rows;
}

void detectDisplay() {
    info.rows = detectRows();

    platform::Registers in, out;
    in.ax = 0x0800;
    in.bx = 0x0000;
    platform::callInterrupt(kVideo, in, out);
    // Function 08h reads the cell under the cursor, so this must run before the program draws
    // anything there.
    info.startAttribute = out.ah();

    uint8_t mode = videoMode();
    // Modes 0 and 1 are the 40-column text modes. exitProgram does not return, so the fields below
    // are filled only for a usable display.
    if (mode == 0 || mode == 1) {
        const char* text = messageText(kMsgEightyColumnsOnly);
        platform::writeOut(text, static_cast<unsigned>(std::strlen(text)));
        platform::exitProgram(255);
    }
    info.colour = mode == kMonoMode ? 0 : 1;
    info.retraceSync = info.colour;

    info.burstWords =
        platform::readFar8(kMachineId) == kLargeBurstMachine ? kLargeBurst : kSmallBurst;
    // A full screen is `cycles` whole rounds and a rest: a burst of 620 gives 2000 / 800 = 2
    // rounds and 400 cells over, a burst of 270 gives 4 rounds of 450 and 200 over.
    info.cycles = static_cast<uint16_t>(kScreenCells / (info.burstWords + kSingleWordsPerCycle));
    info.remainder = static_cast<uint16_t>(kScreenCells % (info.burstWords + kSingleWordsPerCycle));
}

int bufferRows() {
    // 43 rows are cut to 25, which keeps clearScreen within the 2000 cells.
    return info.rows < kScreenRows ? info.rows : kScreenRows;
}
