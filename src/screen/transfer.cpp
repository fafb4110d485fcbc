// The whole-screen move between ScreenBuffer and video memory: inside retrace
// intervals on colour displays (no snow), in cooperation with a multitasking host's
// alternate buffer.
#include "screen/transfer.h"

#include <bit>

#include "platform/far_memory.h"
#include "platform/hardware.h"
#include "platform/registers.h"
#include "screen/display.h"

// A cell is stored character byte first, as in video memory.
static_assert(std::endian::native == std::endian::little);

uint16_t* ScreenBuffer = nullptr;
uint16_t* BackupBuffer = nullptr;

namespace {
constexpr uint8_t kVideo = 0x10;
constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kBlanking = 0x01;
constexpr uint16_t kColourVideo = 0xB800;
constexpr uint16_t kMonoVideo = 0xB000;

bool statusBit(uint8_t bit) {
    return (platform::inPort(kStatusPort) & bit) != 0;
}

platform::FarAddress advance(platform::FarAddress a, uint16_t words) {
    a.offset = static_cast<uint16_t>(a.offset + 2 * words);
    return a;
}

// Moves the next `words` words during one vertical retrace.
void verticalBurst(platform::FarAddress& source, platform::FarAddress& destination,
                   uint16_t words) {
    while (statusBit(kVerticalRetrace)) {
    }  // a retrace already under way is too far gone
    platform::disableInterrupts();
    while (!statusBit(kVerticalRetrace)) {
    }
    platform::copyFar(destination, source, static_cast<uint16_t>(2 * words));
    platform::enableInterrupts();
    source = advance(source, words);
    destination = advance(destination, words);
}

// Moves one word during a horizontal retrace of its own.
void singleWord(platform::FarAddress& source, platform::FarAddress& destination,
                bool videoIsDestination) {
    uint16_t word = 0;
    if (videoIsDestination) word = platform::readFar16(source);  // only the store needs the retrace
    while (statusBit(kBlanking)) {
    }
    platform::disableInterrupts();
    while (!statusBit(kBlanking)) {
    }
    if (!videoIsDestination) word = platform::readFar16(source);
    platform::writeFar16(destination, word);
    platform::enableInterrupts();
    source = advance(source, 1);
    destination = advance(destination, 1);
}

platform::FarAddress videoMemory() {
    return platform::makeFar(displayInfo().colour ? kColourVideo : kMonoVideo, 0);
}
}  // namespace

void transferScreen(platform::FarAddress source, platform::FarAddress destination,
                    int videoIsDestination) {
    // A multitasking host may give its own buffer for the video side.
    platform::FarAddress& video = videoIsDestination ? destination : source;
    platform::Registers in, out;
    platform::SegmentRegisters segments = platform::currentSegments();
    in.ax = 0xFE00;
    in.di = video.offset;
    segments.es = video.segment;
    platform::callInterrupt(kVideo, in, out, segments);
    video = platform::makeFar(segments.es, out.di);
    const platform::FarAddress videoSide = video;

    const DisplayInfo& display = displayInfo();
    if (!display.retraceSync) {
        platform::copyFar(destination, source, kScreenBytes);
    } else {
        for (uint16_t cycle = 0; cycle < display.cycles; ++cycle) {
            verticalBurst(source, destination, display.burstWords);
            for (uint16_t i = 0; i < kSingleWordsPerCycle; ++i) {
                singleWord(source, destination, videoIsDestination != 0);
            }
        }
        uint16_t burst =
            display.remainder < display.burstWords ? display.remainder : display.burstWords;
        if (burst > 0) verticalBurst(source, destination, burst);
        for (uint16_t i = burst; i < display.remainder; ++i) {
            singleWord(source, destination, videoIsDestination != 0);
        }
    }

    // The host's buffer changed (or was read): tell it, in both directions.
    in = {};
    in.ax = 0xFF00;
    in.cx = kScreenCells;
    in.di = videoSide.offset;
    segments = platform::currentSegments();
    segments.es = videoSide.segment;
    platform::callInterrupt(kVideo, in, out, segments);
}

void refreshScreen() {
    transferScreen(platform::farOf(ScreenBuffer), videoMemory(), 1);
}

void captureScreen() {
    transferScreen(videoMemory(), platform::farOf(ScreenBuffer), 0);
}

void saveScreen() {
    for (int i = 0; i < kScreenCells; ++i) BackupBuffer[i] = ScreenBuffer[i];
}

void restoreScreen() {
    for (int i = 0; i < kScreenCells; ++i) ScreenBuffer[i] = BackupBuffer[i];
}
