#include "screen/break_handler.h"

#include <gtest/gtest.h>

#include "pc/handlers.h"
#include "pc/keyboard.h"
#include "screen/keys.h"
#include "screen_fixture.h"

namespace {

using screen_testing::ScreenTest;

TEST_F(ScreenTest, BreakHandlerOnlyNotesTheBreakAndIsRemovedAgain) {
    pc::FarAddress before = pc::getVector(0x1B);
    breakRequested = 0;
    installBreakHandler();
    pc::FarAddress installed = pc::getVector(0x1B);
    EXPECT_NE(installed.offset + (installed.segment << 4), before.offset + (before.segment << 4));

    // Ctrl-Break at the keyboard: the flag is set, every register kept, the program goes on.
    pc::Cpu cpu;
    cpu.ax = 0x1111, cpu.bx = 0x2222, cpu.cx = 0x3333, cpu.dx = 0x4444;
    pc::interrupt(0x1B, cpu);
    EXPECT_EQ(breakRequested, 1);
    EXPECT_EQ(cpu.ax, 0x1111);
    EXPECT_EQ(cpu.bx, 0x2222);
    EXPECT_EQ(cpu.cx, 0x3333);
    EXPECT_EQ(cpu.dx, 0x4444);
    breakRequested = 0;
    machine_->keyboard().ctrlBreak();
    EXPECT_EQ(breakRequested, 1);
    EXPECT_EQ(readKey(), 0x0000);

    removeBreakHandler();
    pc::FarAddress after = pc::getVector(0x1B);
    EXPECT_EQ(after.offset, before.offset);
    EXPECT_EQ(after.segment, before.segment);
    breakRequested = 0;
    machine_->keyboard().ctrlBreak();
    EXPECT_EQ(breakRequested, 0);  // the vector no longer leads into the program
}

}  // namespace
