// The emulated BIOS: INT 10h video, INT 16h keyboard, the default Ctrl-Break vector,
// the BIOS data area, the machine id byte, the display status port and a multitasking
// host's alternate video buffer.
#pragma once

#include <cstdint>

#include "pc/bios/retrace.h"
#include "pc/cpu.h"
#include "pc/memory.h"

namespace pc {

class Machine;

// What the user's terminal follows: the shown text screen and its cursor.
class VideoListener {
  public:
    virtual ~VideoListener() = default;
    // The shown screen may have changed (`cells` cells from the update notice, or a
    // teletype write).
    virtual void screenChanged(uint16_t cells) = 0;
    // Cursor position or shape of page 0 changed.
    virtual void cursorChanged() = 0;
};

// Offsets in the BIOS data area (segment 0040h).
namespace bda {
constexpr uint16_t kEquipment = 0x10;
constexpr uint16_t kVideoMode = 0x49;
constexpr uint16_t kColumns = 0x4A;
constexpr uint16_t kPageSize = 0x4C;
constexpr uint16_t kPageOffset = 0x4E;
constexpr uint16_t kCursorPositions = 0x50;  // eight words, column low, row high
constexpr uint16_t kCursorShape = 0x60;      // start scan line high, end low
constexpr uint16_t kActivePage = 0x62;
constexpr uint16_t kCrtcPort = 0x63;
constexpr uint16_t kBreakFlag = 0x71;  // bit 7: Ctrl-Break was pressed
constexpr uint16_t kLastRow = 0x84;    // rows less one (enhanced adapters)
constexpr uint16_t kCharHeight = 0x85;
}  // namespace bda

constexpr uint16_t kMachineIdOffset = 0xFFFE;  // F000:FFFE
constexpr uint16_t kHiddenCursorBit = 0x2000;

class Bios {
  public:
    explicit Bios(Machine& machine);
    // Vectors 10h, 16h and 1Bh, the data area, the ROM id byte, a blank screen.
    void install();

    void setVideoListener(VideoListener* listener) { listener_ = listener; }
    RetraceBeam& beam() { return beam_; }

    uint8_t videoMode() const;
    uint8_t columns() const;
    // Rows of the text screen (25 unless the machine is set otherwise).
    uint8_t rows() const;
    // The segment of the text screen the user sees: the multitasking host's buffer when
    // there is one, else the adapter's video memory for the mode.
    uint16_t screenSegment() const;
    // Page 0's cursor: position (row high, column low) and shape (start high, end low).
    uint16_t cursorPosition() const;
    uint16_t cursorShape() const;
    bool cursorHidden() const { return (cursorShape() & kHiddenCursorBit) != 0; }
    void setCursorPosition(uint16_t position);

    // INT 10h AH=0Eh on page 0: writes one character at the cursor and moves it on;
    // CR, LF, BS and BEL act as on a teletype; the screen scrolls up past the last row.
    // The listener is not told (callers that write many characters tell it once).
    void teletype(uint8_t character);

    // The INT 10h and INT 16h services (reached through the vector table).
    void video(Cpu& cpu);
    void keyboardService(Cpu& cpu);

  private:
    uint16_t readData16(uint16_t offset) const;
    void writeData16(uint16_t offset, uint16_t value);
    uint32_t cellLinear(uint16_t row, uint16_t column) const;
    void scrollUp();

    Machine& machine_;
    VideoListener* listener_ = nullptr;
    RetraceBeam beam_;
};

}  // namespace pc
