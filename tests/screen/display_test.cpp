/*
 * Boots an emulated PC with a chosen video mode and BIOS setup, runs the display detection on it
 * and checks the record that detectDisplay fills and displayInfo hands back. The machine must be
 * booted first, because detection reads its state. Table cases cover rows, colour and burst
 * figures; separate tests cover the start attribute and the refusal of 40 column modes.
 */
#include "screen/display.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_machine.h"

namespace {

struct DetectionCase {
    const char* name;
    uint8_t mode;
    bool enhanced;
    bool inactive;
    uint8_t textRows;
    uint8_t machineId;
    uint8_t rows;
    uint16_t colour;
    uint16_t burstWords, cycles, remainder;
};

class DetectDisplayTest : public testing::TestWithParam<DetectionCase> {};

TEST_P(DetectDisplayTest, FillsDisplayInfo) {
    const DetectionCase& c = GetParam();
    pc::MachineConfig config;
    config.videoMode = c.mode;
    config.enhancedBios = c.enhanced;
    config.enhancedInactive = c.inactive;
    config.textRows = c.textRows;
    config.machineId = c.machineId;
    testing_support::bootTestMachine(config);
    EXPECT_EQ(detectRows(), c.rows);
    detectDisplay();
    const DisplayInfo& d = displayInfo();
    EXPECT_EQ(d.rows, c.rows);
    EXPECT_EQ(d.colour, c.colour);
    EXPECT_EQ(d.retraceSync, c.colour);
    EXPECT_EQ(d.burstWords, c.burstWords);
    EXPECT_EQ(d.cycles, c.cycles);
    EXPECT_EQ(d.remainder, c.remainder);
}

// The configured row count is expected only where the enhanced BIOS is present and not inactive,
// so 50 gives 50; otherwise the answer is 24 even though textRows says 25. Colour is 0 only for
// mode 7.
INSTANTIATE_TEST_SUITE_P(
    Displays, DetectDisplayTest,
    testing::Values(
        DetectionCase{"colourEnhanced", 3, true, false, 25, 0xFE, 25, 1, 270, 4, 200},
        DetectionCase{"monoEnhanced", 7, true, false, 25, 0xFE, 25, 0, 270, 4, 200},
        DetectionCase{"noEnhancedBios", 3, false, false, 25, 0xFE, 24, 1, 270, 4, 200},
        DetectionCase{"monoWithoutEnhancedBios", 7, false, false, 25, 0xFE, 24, 0, 270, 4, 200},
        DetectionCase{"enhancedColourWhileMonoActive", 7, true, true, 25, 0xFE, 24, 0, 270, 4, 200},
        DetectionCase{"enhancedMonoWhileColourActive", 3, true, true, 25, 0xFE, 24, 1, 270, 4, 200},
        DetectionCase{"fiftyRows", 3, true, false, 50, 0xFE, 50, 1, 270, 4, 200},
        DetectionCase{"machineFC", 3, true, false, 25, 0xFC, 25, 1, 620, 2, 400},
        DetectionCase{"graphicsModePasses", 4, true, false, 25, 0xFF, 25, 1, 270, 4, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectDisplayTest, KeepsTheAttributeUnderTheCursor) {
    testing_support::bootTestMachine();
    // Row 5, column 7 is cell 407, at byte 814. The word holds 'A' (0x41) in its low byte and the
    // attribute 0x1E in its high byte.
    pc::memory().write16(pc::linearOf({2 * (5 * 80 + 7), 0xB800}), 0x1E41);
    pc::Cpu cpu;
    // BIOS video function 2 sets the cursor, with row 5 in DH and column 7 in DL.
    cpu.ax = 0x0200, cpu.dx = 0x0507;
    pc::interrupt(0x10, cpu);
    detectDisplay();
    EXPECT_EQ(displayInfo().startAttribute, 0x1E);
}

TEST(DetectDisplayTest, FortyColumnModesEndTheProgramWithMessage41) {
    for (uint8_t mode : {0, 1}) {
        pc::MachineConfig config;
        config.videoMode = mode;
        pc::Machine& m = testing_support::bootTestMachine(config);
        try {
            detectDisplay();
            FAIL() << "mode " << int(mode) << " was accepted";
        } catch (const pc::ProgramExit& e) {
            EXPECT_EQ(e.code, 255);
        }
        EXPECT_EQ(m.capturedOut, "The program only runs in 80 column mode.");  // no line end
    }
}

}  // namespace
