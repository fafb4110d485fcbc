/*
 * Checks the emulated PC's memory, its interrupt vectors and the bridge that gives host objects
 * and functions real-mode addresses. Each test boots its own machine first, since memory, vectors
 * and handlers belong to the machine of the moment. The interrupt tests store a far address in a
 * vector, raise the interrupt with one register set and read the answer from another. Far
 * addresses are written offset first, then segment.
 */
#include <gtest/gtest.h>

#include "pc/handlers.h"
#include "platform/data_segment.h"
#include "platform/far_call.h"
#include "platform/far_memory.h"
#include "platform/registers.h"
#include "support/test_machine.h"

namespace {

TEST(MemoryTest, RefusesViewsThatLeaveTheSegmentOrTheSpace) {
    testing_support::bootTestMachine();
    pc::Memory& m = pc::memory();
    // FFF0h + 16 is exactly 10000h, so the view ends on the segment's last byte; one byte more
    // would leave the segment.
    EXPECT_NE(m.at({0xFFF0, 0x1000}, 16), nullptr);
    EXPECT_EQ(m.at({0xFFF0, 0x1000}, 17), nullptr);      // past the end of the segment
    EXPECT_NE(m.at({0x0000, 0xFFFF}, 0xFFF0), nullptr);  // FFFF:0 reaches 64 KiB above 1 MiB
    // The first byte is the last one in the address space, so a two-byte view runs one past it.
    EXPECT_EQ(m.atLinear(pc::kAddressSpace - 1, 2), nullptr);
}

TEST(MemoryTest, WordsAndFarPointersAreLittleEndian) {
    testing_support::bootTestMachine();
    pc::Memory& m = pc::memory();
    // The offset 1234h is stored before the segment ABCDh, each low byte first, giving 34 12 CD
    // AB.
    m.writeFar(0x100, {0x1234, 0xABCD});
    EXPECT_EQ(m.read8(0x100), 0x34);
    EXPECT_EQ(m.read8(0x101), 0x12);
    EXPECT_EQ(m.read8(0x102), 0xCD);
    EXPECT_EQ(m.read8(0x103), 0xAB);
}

TEST(InterruptTest, RunsThroughTheVectorTable) {
    pc::Machine& machine = testing_support::bootTestMachine();
    int calls = 0;
    pc::FarAddress a = machine.handlers().add([&](pc::Cpu& cpu) {
        ++calls;
        // BX goes in as 41 and must come back as 42 in AX, which proves that registers travel both
        // ways.
        cpu.ax = static_cast<uint16_t>(cpu.bx + 1);
        cpu.carry = true;
    });
    pc::setVector(0x60, a);
    platform::Registers in, out;
    in.bx = 41;
    platform::callInterrupt(0x60, in, out);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out.ax, 42);
    EXPECT_EQ(out.carry, 1);

    // A vector that leads nowhere behaves as IRET.
    pc::setVector(0x61, {0x1234, 0x5678});
    in.ax = 7;
    platform::callInterrupt(0x61, in, out);
    EXPECT_EQ(out.ax, 7);
    EXPECT_EQ(out.carry, 0);
}

struct Record {
    uint8_t bytes[30];
};

TEST(DataSegmentTest, RecordsHaveRealFarAddressesInTheDataSegment) {
    testing_support::bootTestMachine();
    Record& r = platform::dosRecord<Record>();
    platform::FarAddress a = platform::farOf(&r);
    EXPECT_EQ(a.segment, pc::map::kProgramData);
    EXPECT_NE(a.offset, 0);
    r.bytes[3] = 0x5A;
    // Written through the host reference and read through the far address: both must reach the
    // same byte.
    EXPECT_EQ(platform::readFar8({static_cast<uint16_t>(a.offset + 3), a.segment}), 0x5A);
    int onStack = 0;
    EXPECT_TRUE(platform::isNull(platform::farOf(&onStack)));  // host memory has no far address
}

// onBreak is a plain function with no captures, so it counts in a variable at file level.
int breaks = 0;
void onBreak() {
    ++breaks;
}

TEST(FarCallTest, ProgramHandlerGetsOneAddressAndRuns) {
    // Each boot builds a new machine, often where the last one stood; the address
    // handed out must lead to the handler in the machine of the moment.
    for (int boot = 0; boot < 2; ++boot) {
        testing_support::bootTestMachine();
        platform::FarAddress a = platform::handlerAddress(&onBreak);
        platform::FarAddress b = platform::handlerAddress(&onBreak);
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.segment, b.segment);
        pc::setVector(0x1B, {a.offset, a.segment});
        platform::Registers in, out;
        // Reset on each boot, so that the expected count is 1 both times.
        breaks = 0;
        platform::callInterrupt(0x1B, in, out);
        EXPECT_EQ(breaks, 1) << "boot " << boot;
    }
}

}  // namespace
