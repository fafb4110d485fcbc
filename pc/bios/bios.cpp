/*
 * Answers the PC's video and keyboard interrupts by working on emulated memory. install points the
 * vectors at lambdas that call video and keyboardService, then fills the BIOS data area from the
 * machine configuration. videoMode, columns and the cursor methods read that area back, so a
 * program that changes those bytes changes their results, while the row count comes from the
 * configuration. Text output goes through teletype, which calls scrollUp at the bottom of the
 * screen; both find their cells through cellLinear. install has to run first, because the mode and
 * cursor are stored there.
 */
#include "pc/bios/bios.h"

#include "pc/handlers.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace pc {

namespace {
// A cell is a word with the attribute in the high byte and the character in the low one: here
// attribute 07h and a space (20h).
constexpr uint16_t kBlankCell = 0x0720;
constexpr uint16_t kColourCursor = 0x0607;
constexpr uint16_t kMonoCursor = 0x0B0C;
constexpr uint16_t kFontTable = 0xFA6E;  // an 8x16 font's place in the ROM segment

uint32_t dataLinear(uint16_t offset) {
    return linearOf({offset, map::kBiosData});
}

bool isMonoMode(uint8_t mode) {
    return mode == 7;
}
bool isFortyColumnMode(uint8_t mode) {
    return mode == 0 || mode == 1;
}

void fillBlank(uint16_t segment, uint32_t cells) {
    Memory& m = memory();
    uint32_t base = linearOf({0, segment});
    for (uint32_t i = 0; i < cells; ++i) m.write16(base + 2 * i, kBlankCell);
}
}  // namespace

Bios::Bios(Machine& machine) : machine_(machine) {}

void Bios::install() {
    resetPorts();
    const MachineConfig& c = machine_.config();
    Memory& m = memory();
    Handlers& h = machine_.handlers();
    setVector(0x10, h.add([this](Cpu& cpu) { video(cpu); }));
    setVector(0x16, h.add([this](Cpu& cpu) { keyboardService(cpu); }));
    // Ctrl-Break: the BIOS's own vector returns at once, as an IRET would.
    setVector(0x1B, h.add([](Cpu&) {}));

    // Mode 7 selects the monochrome values below: equipment word, cursor shape, CRTC port and
    // video segment.
    const bool mono = isMonoMode(c.videoMode);
    m.write16(dataLinear(bda::kEquipment), mono ? 0x0030 : 0x0020);
    m.write8(dataLinear(bda::kVideoMode), c.videoMode);
    m.write16(dataLinear(bda::kColumns), isFortyColumnMode(c.videoMode) ? 40 : 80);
    m.write16(dataLinear(bda::kPageSize), 0x1000);
    m.write16(dataLinear(bda::kPageOffset), 0);
    for (int page = 0; page < 8; ++page) m.write16(dataLinear(bda::kCursorPositions + 2 * page), 0);
    m.write16(dataLinear(bda::kCursorShape), mono ? kMonoCursor : kColourCursor);
    m.write8(dataLinear(bda::kActivePage), 0);
    m.write16(dataLinear(bda::kCrtcPort), mono ? 0x3B4 : 0x3D4);
    m.write8(dataLinear(bda::kBreakFlag), 0);
    m.write8(dataLinear(bda::kLastRow), static_cast<uint8_t>(rows() - 1));
    // A screen of more than 25 rows counts as using the 8-line font: 43 rows store 8, 25 rows
    // store 16. Function 11h makes the same choice, so the two must change together.
    m.write8(dataLinear(bda::kCharHeight), rows() > 25 ? 8 : 16);
    m.write8(linearOf({kMachineIdOffset, map::kRom}), c.machineId);

    // The user's screen before the program starts: blank, cursor at the top left.
    uint32_t cells = uint32_t{rows()} * 80;
    // The adapter's memory is blanked even when the user sees the multitasking host's buffer,
    // which is a separate area and gets its own fill.
    fillBlank(mono ? map::kMonoVideo : map::kColourVideo, cells);
    if (c.multitaskerBuffer) fillBlank(map::kMultitaskerBuffer, cells);
}

uint16_t Bios::readData16(uint16_t offset) const {
    return memory().read16(dataLinear(offset));
}
void Bios::writeData16(uint16_t offset, uint16_t value) {
    memory().write16(dataLinear(offset), value);
}

uint8_t Bios::videoMode() const {
    return memory().read8(dataLinear(bda::kVideoMode));
}
uint8_t Bios::columns() const {
    return static_cast<uint8_t>(readData16(bda::kColumns));
}
uint8_t Bios::rows() const {
    uint8_t r = machine_.config().textRows;
    return r == 0 ? 25 : r;
}

// The mode is looked up in the data area on each call, so without a host buffer the answer follows
// a program that rewrites the mode byte.
uint16_t Bios::screenSegment() const {
    if (machine_.config().multitaskerBuffer) return map::kMultitaskerBuffer;
    return isMonoMode(videoMode()) ? map::kMonoVideo : map::kColourVideo;
}

uint16_t Bios::cursorPosition() const {
    return readData16(bda::kCursorPositions);
}
uint16_t Bios::cursorShape() const {
    return readData16(bda::kCursorShape);
}
void Bios::setCursorPosition(uint16_t position) {
    writeData16(bda::kCursorPositions, position);
}

// Rows are 80 cells of two bytes: row 2, column 5 lies 2 * (160 + 5) = 330 bytes into the segment.
// The character is at the address returned, its attribute one byte higher.
uint32_t Bios::cellLinear(uint16_t row, uint16_t column) const {
    return linearOf({0, screenSegment()}) + 2u * (uint32_t{row} * 80u + column);
}

void Bios::scrollUp() {
    Memory& m = memory();
    const uint16_t last = static_cast<uint16_t>(rows() - 1);
    uint16_t pos = cursorPosition();
    // Taken before the rows move, since the attribute under the cursor colours the new bottom row.
    uint8_t attribute = m.read8(cellLinear(pos >> 8, pos & 0xFF) + 1);
    // Going from the top down reads each row before it is overwritten.
    for (uint16_t row = 0; row < last; ++row) {
        for (uint16_t col = 0; col < 80; ++col) {
            m.write16(cellLinear(row, col), m.read16(cellLinear(row + 1, col)));
        }
    }
    for (uint16_t col = 0; col < 80; ++col) {
        m.write16(cellLinear(last, col), static_cast<uint16_t>((attribute << 8) | ' '));
    }
}

void Bios::teletype(uint8_t character) {
    uint16_t pos = cursorPosition();
    uint16_t row = pos >> 8, col = pos & 0xFF;
    const uint16_t last = static_cast<uint16_t>(rows() - 1);
    // Above the last row only the local row changes; on the last row it stays put and the screen
    // moves instead.
    auto lineFeed = [&] {
        if (row < last) {
            ++row;
        } else {
            // scrollUp reads the cursor from the data area, so the local position must be stored
            // first. After a wrap col is already 0, and the new row takes its attribute from the
            // first cell of the last row.
            setCursorPosition(static_cast<uint16_t>((row << 8) | col));
            scrollUp();
        }
    };
    switch (character) {
        case 0x07:  // the bell rings nowhere
            break;
        case 0x08:
            if (col > 0) --col;
            break;
        case 0x0A:
            lineFeed();
            break;
        case 0x0D:
            col = 0;
            break;
        default:
            memory().write8(cellLinear(row, col), character);  // the cell keeps its attribute
            // A character written in column 79 wraps at once, so one in the bottom right corner
            // scrolls the screen.
            if (++col >= 80) {
                col = 0;
                lineFeed();
            }
    }
    setCursorPosition(static_cast<uint16_t>((row << 8) | col));
}

void Bios::video(Cpu& cpu) {
    const MachineConfig& c = machine_.config();
    switch (cpu.ah()) {
        case 0x01:  // cursor shape
            writeData16(bda::kCursorShape, cpu.cx);
            if (listener_) listener_->cursorChanged();
            break;
        case 0x02:  // cursor position of page BH
            // There are only eight position words: a write for page 8 would land on 50h + 16 =
            // 60h, the cursor shape.
            if (cpu.bh() < 8)
                writeData16(static_cast<uint16_t>(bda::kCursorPositions + 2 * cpu.bh()), cpu.dx);
            if (cpu.bh() == 0 && listener_) listener_->cursorChanged();
            break;
        case 0x03:  // cursor position and shape of page BH
            cpu.dx = cpu.bh() < 8
                         ? readData16(static_cast<uint16_t>(bda::kCursorPositions + 2 * cpu.bh()))
                         : 0;
            cpu.cx = cursorShape();
            break;
        case 0x08: {  // character and attribute at the cursor (page 0)
            uint16_t pos = cursorPosition();
            cpu.ax = memory().read16(cellLinear(pos >> 8, pos & 0xFF));
            break;
        }
        case 0x0E:  // teletype output
            teletype(cpu.al());
            if (listener_) {
                listener_->screenChanged(1);
                listener_->cursorChanged();
            }
            break;
        case 0x0F:  // video mode
            cpu.setAl(videoMode());
            cpu.setAh(columns());
            cpu.setBh(0);
            break;
        case 0x11:  // font information; only enhanced adapters have it
            if (cpu.al() == 0x30 && c.enhancedBios) {
                cpu.cx = rows() > 25 ? 8 : 16;
                cpu.setDl(static_cast<uint8_t>(rows() - 1));
                cpu.es = map::kRom;
                cpu.bp = kFontTable;
            }
            break;
        case 0x12:  // display information; without an enhanced adapter nothing answers
            if (cpu.bl() == 0x10 && c.enhancedBios) {
                // BH: 0 when the enhanced adapter drives a colour display, 1 for
                // monochrome; it differs from the mode when that adapter is not active.
                bool mono = isMonoMode(videoMode()) != c.enhancedInactive;
                // Mode 7 with the enhanced adapter active gives 1; mode 7 with enhancedInactive
                // set gives 0, as that adapter then has the colour display.
                cpu.setBh(mono ? 1 : 0);
                cpu.setBl(0x03);  // 256 KiB
                cpu.setCh(0x00);
                cpu.setCl(0x09);
            }
            break;
        case 0xFE:  // a multitasking host gives its alternate buffer; else ES:DI stay
            if (c.multitaskerBuffer) {
                cpu.es = map::kMultitaskerBuffer;
                cpu.di = 0;
            }
            break;
        case 0xFF:  // update notice: CX cells at ES:DI changed
            if (listener_) listener_->screenChanged(cpu.cx);
            break;
        default:
            break;
    }
}

void Bios::keyboardService(Cpu& cpu) {
    Keyboard& keyboard = machine_.keyboard();
    switch (cpu.ah()) {
        case 0x00:
        case 0x10:
            cpu.ax = keyboard.read();
            break;
        case 0x01:
        case 0x11: {
            uint16_t key = 0;
            if (keyboard.peek(key)) {
                cpu.ax = key;
                cpu.zero = false;
            } else {
                // AX is left as it was; the zero flag alone says that no key is waiting.
                cpu.zero = true;
            }
            break;
        }
        case 0x02:  // shift states: none held
            cpu.setAl(0);
            break;
        default:
            break;
    }
}

}  // namespace pc
