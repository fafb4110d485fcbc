/*
 * Exercises the emulated PC's BIOS through the same interrupts, ports and memory that a program
 * would use. Each test boots a machine first, with its own configuration where the default will
 * not do, then issues calls and compares the returned registers with the data area, the screen
 * cells or the recorded events. Memory, ports and interrupt state are reached through free
 * functions, so they belong to the machine booted last, and the boot has to come before any other
 * access. The later tests cover what surrounds the video services: retrace timing, the keyboard,
 * Ctrl-Break and the interrupt flag.
 */
#include "pc/bios/bios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/handlers.h"
#include "pc/keyboard.h"
#include "pc/ports.h"
#include "support/test_machine.h"

namespace {

using testing_support::bootTestMachine;

// Runs interrupt 10h on a fresh register set and returns the registers as the service left them.
// The function number goes in the high byte of `ax`. ES and DI cannot be passed, so the
// alternate-buffer test fills a Cpu itself.
pc::Cpu video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Cpu cpu;
    cpu.ax = ax, cpu.bx = bx, cpu.cx = cx, cpu.dx = dx;
    pc::interrupt(0x10, cpu);
    return cpu;
}

// A cell takes two bytes, character then attribute, in rows of 80. Row 24, column 79 is cell 1999,
// 3998 bytes past the segment's start.
uint32_t cellLinear(uint16_t segment, int row, int column) {
    return pc::linearOf({0, segment}) + 2u * static_cast<uint32_t>(row * 80 + column);
}

// Reads the character bytes alone and drops trailing blanks, so a blank row gives an empty string.
// Leading blanks stay, which keeps string indexes equal to screen columns.
std::string rowText(uint16_t segment, int row) {
    std::string s;
    for (int c = 0; c < 80; ++c)
        s += static_cast<char>(pc::memory().read8(cellLinear(segment, row, c)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct ModeCase {
    uint8_t mode;
    uint8_t columns;
    uint16_t shownSegment;
    uint16_t cursorShape;
};

class VideoModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(VideoModeTest, ModeColumnsScreenAndCursorFollowTheSetting) {
    const ModeCase& c = GetParam();
    pc::MachineConfig config;
    config.videoMode = c.mode;
    pc::Machine& m = bootTestMachine(config);
    // Function 0Fh answers with the mode in AL, the columns in AH and the active page in BH.
    pc::Cpu cpu = video(0x0F00);
    EXPECT_EQ(cpu.al(), c.mode);
    EXPECT_EQ(cpu.ah(), c.columns);
    EXPECT_EQ(cpu.bh(), 0);
    EXPECT_EQ(m.bios().screenSegment(), c.shownSegment);
    EXPECT_EQ(video(0x0300).cx, c.cursorShape);
    // The screen the program finds is blank, grey on black.
    EXPECT_EQ(pc::memory().read16(cellLinear(c.shownSegment, 24, 79)), 0x0720);
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoModeTest,
                         testing::Values(ModeCase{3, 80, 0xB800, 0x0607},
                                         ModeCase{7, 80, 0xB000, 0x0B0C},
                                         ModeCase{1, 40, 0xB800, 0x0607},
                                         ModeCase{4, 80, 0xB800, 0x0607}));

// One adapter setup and the answer expected from it; `name` becomes the test's suffix, so it must
// be unique and made of letters, digits or underscores.
struct DisplayInfoCase {
    const char* name;
    bool enhanced;
    bool inactive;
    uint8_t mode;
    uint8_t rows;
    bool answers;         // BL no longer 10h
    uint8_t adapterMono;  // BH of the answer
};

class DisplayInformationTest : public testing::TestWithParam<DisplayInfoCase> {};

TEST_P(DisplayInformationTest, EnhancedAdapterAnswersOrLeavesRegisters) {
    const DisplayInfoCase& c = GetParam();
    pc::MachineConfig config;
    config.enhancedBios = c.enhanced;
    config.enhancedInactive = c.inactive;
    config.videoMode = c.mode;
    config.textRows = c.rows;
    bootTestMachine(config);
    // BL = 10h selects the adapter query. A BIOS that lacks it leaves BL alone, and that is how a
    // program tells the two apart.
    pc::Cpu info = video(0x1200, 0x0010);
    // DX goes in as 00FFh, a value that none of the listed row counts would produce in DL, so an
    // unanswered call shows up as an unchanged register.
    pc::Cpu font = video(0x1130, 0x0000, 0, 0x00FF);
    if (!c.answers) {
        EXPECT_EQ(info.bx, 0x0010);
        EXPECT_EQ(font.dx, 0x00FF);
        return;
    }
    EXPECT_NE(info.bl(), 0x10);
    EXPECT_EQ(info.bh(), c.adapterMono);
    // DL holds the number of the last row, not the count: 50 rows give 49.
    EXPECT_EQ(font.dl(), c.rows - 1);
    EXPECT_EQ(font.es, pc::map::kRom);
}

// With the enhanced adapter inactive, the expected BH is the reverse of the current mode: colour
// mode 3 gives 1 and mono mode 7 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Adapters, DisplayInformationTest,
    testing::Values(DisplayInfoCase{"colour", true, false, 3, 25, true, 0},
                    DisplayInfoCase{"mono", true, false, 7, 25, true, 1},
                    DisplayInfoCase{"fiftyRows", true, false, 3, 50, true, 0},
                    DisplayInfoCase{"inactiveColour", true, true, 3, 25, true, 1},
                    DisplayInfoCase{"inactiveMono", true, true, 7, 25, true, 0},
                    DisplayInfoCase{"absent", false, false, 3, 25, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BiosDataTest, DataAreaAndRomIdDescribeTheMachine) {
    pc::MachineConfig config;
    config.machineId = 0xFC;
    config.textRows = 43;
    bootTestMachine(config);
    pc::Memory& m = pc::memory();
    // F000:FFFE is linear address FFFFEh, where a PC's ROM keeps its model byte.
    EXPECT_EQ(m.read8(pc::linearOf({0xFFFE, 0xF000})), 0xFC);
    auto bda = [](uint16_t offset) { return pc::linearOf({offset, 0x40}); };
    EXPECT_EQ(m.read8(bda(pc::bda::kVideoMode)), 3);
    EXPECT_EQ(m.read16(bda(pc::bda::kColumns)), 80);
    EXPECT_EQ(m.read16(bda(pc::bda::kCrtcPort)), 0x3D4);
    EXPECT_EQ(m.read8(bda(pc::bda::kLastRow)), 42);
    // Bits 4 and 5 of the equipment word give the initial video mode; 20h stands for 80-column
    // colour.
    EXPECT_EQ(m.read16(bda(pc::bda::kEquipment)) & 0x30, 0x20);
}

TEST(CursorServiceTest, PositionAndShapeAreKeptPerPage) {
    bootTestMachine();
    // The shape 2000h, with bit 5 of the start line set, is the usual way to hide the cursor; it
    // must come back unaltered.
    video(0x0100, 0, 0x2000);
    video(0x0200, 0x0000, 0, 0x1703);
    video(0x0200, 0x0100, 0, 0x0505);  // page 1 has a cursor of its own
    pc::Cpu cpu = video(0x0300, 0x0000);
    EXPECT_EQ(cpu.dx, 0x1703);
    EXPECT_EQ(cpu.cx, 0x2000);
    EXPECT_EQ(video(0x0300, 0x0100).dx, 0x0505);
    // The data area keeps page 0's position at 40:50h, column in the low byte and row in the high
    // one, so the word equals DX: row 23, column 3.
    EXPECT_EQ(pc::memory().read16(pc::linearOf({0x50, 0x40})), 0x1703);
}

TEST(CursorServiceTest, ReadsCharacterAndAttributeUnderTheCursor) {
    bootTestMachine();
    pc::memory().write16(cellLinear(0xB800, 2, 3), 0x1E41);
    video(0x0200, 0, 0, 0x0203);
    // Function 08h returns the attribute in AH and the character in AL, which is the cell's own
    // word: 1Eh and 'A'.
    EXPECT_EQ(video(0x0800).ax, 0x1E41);
}

TEST(MultitaskerTest, AlternateBufferOnlyWithAHost) {
    for (bool host : {false, true}) {
        pc::MachineConfig config;
        config.multitaskerBuffer = host;
        pc::Machine& m = bootTestMachine(config);
        pc::Cpu cpu;
        // DI starts at a nonzero offset so that both outcomes show: without a host ES:DI comes
        // back as given, with one it points to offset 0 of the host's buffer.
        cpu.ax = 0xFE00, cpu.es = 0xB800, cpu.di = 0x0010;
        pc::interrupt(0x10, cpu);
        EXPECT_EQ(cpu.es, host ? pc::map::kMultitaskerBuffer : 0xB800) << host;
        EXPECT_EQ(cpu.di, host ? 0 : 0x0010) << host;
        EXPECT_EQ(m.bios().screenSegment(), host ? pc::map::kMultitaskerBuffer : 0xB800);
    }
}

// Keeps the notifications as text in order of arrival, so one vector comparison checks their kind,
// count and sequence.
struct Recorder : pc::VideoListener {
    std::vector<std::string> events;
    void screenChanged(uint16_t cells) override {
        events.push_back("screen " + std::to_string(cells));
    }
    void cursorChanged() override { events.push_back("cursor"); }
};

TEST(MultitaskerTest, UpdateNoticeAndCursorChangesReachTheListener) {
    pc::Machine& m = bootTestMachine();
    Recorder recorder;
    m.bios().setVideoListener(&recorder);
    video(0xFF00, 0, 2000);
    video(0x0100, 0, 0x0607);
    video(0x0200, 0x0100, 0, 0x0101);  // another page: nothing shown changes
    video(0x0200, 0, 0, 0x0101);
    // The recorder is a local of this test, so it is detached before it goes out of scope.
    m.bios().setVideoListener(nullptr);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"screen 2000", "cursor", "cursor"}));
}

TEST(TeletypeTest, WritesAtTheCursorWrapsAndScrolls) {
    pc::Machine& m = bootTestMachine();
    pc::Bios& bios = m.bios();
    pc::memory().write8(cellLinear(0xB800, 0, 0) + 1, 0x1F);
    bios.setCursorPosition(0x0000);
    // The backspace moves the cursor from column 2 to column 1 without erasing, so C replaces B
    // and row 0 reads "AC". CR and LF then lead to the start of row 1.
    for (char c : std::string("AB\bC\r\nxy")) bios.teletype(static_cast<uint8_t>(c));
    EXPECT_EQ(rowText(0xB800, 0), "AC");
    EXPECT_EQ(rowText(0xB800, 1), "xy");
    EXPECT_EQ(pc::memory().read8(cellLinear(0xB800, 0, 0) + 1), 0x1F);  // attribute kept
    EXPECT_EQ(bios.cursorPosition(), 0x0102);

    // Past column 79 the text goes on at the next row; past the last row it scrolls.
    bios.setCursorPosition(0x184E);
    for (char c : std::string("123")) bios.teletype(static_cast<uint8_t>(c));
    // Writing starts at row 24, column 78. "12" fills the row, and the scroll that makes room for
    // "3" moves it to row 23 and "xy" from row 1 to row 0.
    EXPECT_EQ(rowText(0xB800, 23).substr(78), "12");
    EXPECT_EQ(rowText(0xB800, 24), "3");
    EXPECT_EQ(rowText(0xB800, 0), "xy");
    EXPECT_EQ(bios.cursorPosition(), 0x1801);
}

TEST(RetraceTest, WaitsEndPromptlyAndInHardwareOrder) {
    bootTestMachine();
    // Each read of the status port moves the beam on, so loops that count reads can be compared
    // with its step constants. Bit 08h is the vertical retrace and bit 01h the blanking.
    auto status = [] { return pc::portIn(0x3DA); };
    // Wait for a vertical retrace to begin: bounded by one frame of reads.
    uint32_t reads = 0;
    while (status() & 0x08) ++reads;
    while (!(status() & 0x08)) ++reads;
    EXPECT_LE(reads, 2 * pc::RetraceBeam::kFrameSteps);
    // During the retrace the display is blanked too.
    uint32_t retrace = 1;
    // `retrace` starts at 1 because the read that ended the wait above already fell inside the
    // retrace.
    uint8_t s;
    while ((s = status()) & 0x08) {
        EXPECT_TRUE(s & 0x01);
        ++retrace;
    }
    EXPECT_EQ(retrace, pc::RetraceBeam::kRetraceSteps);
    // Then display lines, each ending in a horizontal blanking, until the next retrace.
    uint32_t pulses = 0;
    // The read that ended the retrace loop is the first one of the display period, so it sets the
    // starting level and its value is not lost.
    bool previous = (s & 0x01) != 0;
    while (!((s = status()) & 0x08)) {
        bool blank = (s & 0x01) != 0;
        // Counts rising edges, so a blanking that lasts several reads is one pulse.
        if (blank && !previous) ++pulses;
        previous = blank;
    }
    EXPECT_EQ(pulses, pc::RetraceBeam::kLines);
    EXPECT_EQ(pc::portIn(0x3D9), 0xFF);  // ports nobody answers read as an open bus
}

TEST(KeyboardServiceTest, ReadsPeeksAndReportsAnEmptyBuffer) {
    pc::Machine& m = bootTestMachine();
    pc::Cpu cpu;
    // Function 01h peeks: the zero flag means that no key waits, otherwise AX shows the next key
    // and leaves it in the buffer. Function 00h removes it.
    cpu.ax = 0x0100;
    pc::interrupt(0x16, cpu);
    EXPECT_TRUE(cpu.zero);
    // A key word has the scan code high and the character low: 1C0Dh is Enter, 011Bh is Esc.
    m.keyboard().push(0x1C0D);
    m.keyboard().push(0x011B);
    cpu = {};
    cpu.ax = 0x0100;
    pc::interrupt(0x16, cpu);
    EXPECT_FALSE(cpu.zero);
    EXPECT_EQ(cpu.ax, 0x1C0D);
    cpu.ax = 0x0000;
    pc::interrupt(0x16, cpu);
    EXPECT_EQ(cpu.ax, 0x1C0D);  // the peeked key is still the next one
    cpu.ax = 0x0000;
    pc::interrupt(0x16, cpu);
    EXPECT_EQ(cpu.ax, 0x011B);
}

TEST(KeyboardServiceTest, EndOfInputEndsTheProgramWithANote) {
    pc::Machine& m = bootTestMachine();
    bool sourceAsked = false;
    // A source that returns false reports that no more keys will come. Storing `wait` shows that
    // the read asked as a blocking caller, since a call with false would leave the flag false.
    m.keyboard().setSource([&](bool wait) {
        sourceAsked = wait;
        return false;
    });
    try {
        m.keyboard().read();
        // Reached only if read() returns; the expected way out is the ProgramExit caught below.
        FAIL() << "a read past the end of input returned";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, pc::kInputEndedExit);
    }
    EXPECT_TRUE(sourceAsked);
    EXPECT_EQ(m.capturedErr, "Input ended while a key was awaited.\n");
}

TEST(CtrlBreakTest, QueuesZeroNotesItAndRunsInterrupt1B) {
    pc::Machine& m = bootTestMachine();
    // The BIOS's own vector changes nothing.
    pc::Cpu cpu;
    cpu.ax = 0x1234, cpu.bx = 0x5678;
    pc::interrupt(0x1B, cpu);
    EXPECT_EQ(cpu.ax, 0x1234);
    EXPECT_EQ(cpu.bx, 0x5678);
    // The default vector must lead to a registered handler, so a program can save it and chain to
    // it.
    EXPECT_NE(m.handlers().at(pc::getVector(0x1B)), nullptr);

    int calls = 0;
    pc::setVector(0x1B, m.handlers().add([&](pc::Cpu&) { ++calls; }));
    // One Ctrl-Break has three effects, checked in turn: the interrupt runs, a zero word enters
    // the key buffer, and bit 7 of the data area's break flag is set.
    m.keyboard().ctrlBreak();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.keyboard().read(), 0x0000);
    EXPECT_TRUE(pc::memory().read8(pc::linearOf({pc::bda::kBreakFlag, 0x40})) & 0x80);
    EXPECT_TRUE(m.keyboard().takeBreak());
    // Taking the break clears the note, so a second call finds none.
    EXPECT_FALSE(m.keyboard().takeBreak());
}

TEST(InterruptFlagTest, ObserverSeesChangesAndBootResetsIt) {
    bootTestMachine();
    std::vector<bool> seen;
    pc::setInterruptFlagObserver([&](bool enabled) { seen.push_back(enabled); });
    pc::setInterruptsEnabled(false);
    EXPECT_FALSE(pc::interruptsEnabled());
    pc::setInterruptsEnabled(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    // Interrupts are left off on purpose: the next boot has to turn them on again by itself.
    pc::setInterruptsEnabled(false);
    bootTestMachine();
    EXPECT_TRUE(pc::interruptsEnabled());
    pc::setInterruptsEnabled(true);
    // The three entries are false, true and the false set before the second boot; neither that
    // boot nor the call after it added one.
    EXPECT_EQ(seen.size(), 3u);  // the observer went with the old machine
}

}  // namespace
