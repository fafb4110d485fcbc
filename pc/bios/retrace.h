// The colour adapter's status port (3DAh). The beam advances one step per read of the
// port, so a program that polls it sees what real hardware shows, in the same order:
// a vertical retrace (bits 3 and 0 set), then display lines each ending in a short
// horizontal blanking (bit 0 set). A frame is a few hundred reads long, so every wait
// for a retrace ends promptly.
#pragma once

#include <cstdint>

namespace pc {

class RetraceBeam {
  public:
    static constexpr uint8_t kBlanking = 0x01;         // display disabled: horizontal or vertical
    static constexpr uint8_t kVerticalRetrace = 0x08;  // vertical retrace under way
    static constexpr uint32_t kLines = 200;            // display lines of a frame
    static constexpr uint32_t kStepsPerLine = 2;       // one step showing, one step blanked
    static constexpr uint32_t kRetraceSteps = 16;      // length of the vertical retrace
    static constexpr uint32_t kFrameSteps = kLines * kStepsPerLine + kRetraceSteps;

    // The status byte at the beam's position; the beam then moves on by one step.
    uint8_t read() {
        lastRead_ = status();
        step_ = (step_ + 1) % kFrameSteps;
        return lastRead_;
    }
    // What the last read returned (tests: was a move made inside a retrace?).
    uint8_t lastRead() const { return lastRead_; }
    // The status at the beam's position, without moving it.
    uint8_t status() const {
        if (step_ >= kLines * kStepsPerLine) return kVerticalRetrace | kBlanking;
        return (step_ % kStepsPerLine) == kStepsPerLine - 1 ? kBlanking : 0;
    }
    bool inVerticalRetrace() const { return (status() & kVerticalRetrace) != 0; }
    bool inBlanking() const { return (status() & kBlanking) != 0; }

  private:
    uint32_t step_ = 0;
    uint8_t lastRead_ = 0;
};

}  // namespace pc
